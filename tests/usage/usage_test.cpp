// The figures from single log lines and from lists of messages: what counts, what is a
// repeat, where a 5-hour window starts and ends, when a limit holds, when a Codex window
// has reset; and the reader that skips what the figures never need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage/account.h"
#include "usage/claude_usage.h"
#include "usage/codex_limits.h"
#include "usage/json_cursor.h"
#include "usage/usage_report.h"

namespace velmora::usage {
namespace {

// 2026-01-01T00:00:00Z and friends, as the logs write them.
constexpr std::int64_t kJan1 = 1767225600;
// Only the day and the time are computed; year and month are fixed text, so `t` must lie in
// January 2026. For example, kJan1 + 90061 gives 2026-01-02T01:01:01.123Z. The fraction is there
// because the parsers must accept it and still return whole seconds.
std::string at(std::int64_t t) {
  const std::int64_t s = t - kJan1;
  char text[64];
  std::snprintf(text, sizeof text, "2026-01-%02lldT%02lld:%02lld:%02lld.123Z", static_cast<long long>(1 + s / 86400),
                static_cast<long long>(s % 86400 / 3600), static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

// The message text holds escaped quotes, braces and a backslash just before its closing quote. A
// reader that counted braces inside strings, or took that last quote for an escaped one, would
// lose its place before reaching the usage. Note that the cache counts come last in the parameters
// but sit between input and output in the JSON.
std::string assistant(std::int64_t t, const std::string& msg, const std::string& req, int in, int out, int cc = 0, int cr = 0) {
  return R"({"parentUuid":"p","isSidechain":false,"type":"assistant","message":{"id":")" + msg +
         R"(","type":"message","role":"assistant","model":"claude-x","content":[{"type":"text","text":"a \"quoted\" {brace} \\"}],"usage":{"input_tokens":)" +
         std::to_string(in) + R"(,"cache_creation_input_tokens":)" + std::to_string(cc) + R"(,"cache_read_input_tokens":)" +
         std::to_string(cr) + R"(,"output_tokens":)" + std::to_string(out) +
         R"(,"server_tool_use":{"web_search_requests":0}}},"requestId":")" + req + R"(","uuid":"u","timestamp":")" + at(t) + R"("})";
}

TEST(ClaudeLine, ReadsTheUsageOfAnAssistantMessageOnly) {
  const auto line = assistant(kJan1 + 60, "msg_1", "req_1", 10, 20, 30, 40);
  const auto parsed = parse_claude_line(line);
  ASSERT_TRUE(parsed.message);
  EXPECT_EQ(parsed.message->at, kJan1 + 60);
  // Four different values, so two counts read into each other's place would show.
  EXPECT_EQ(parsed.message->tokens, (TokenCounts{10, 20, 30, 40}));
  // Zero is kept for messages that cannot be recognised as repeats, so a line with both ids must
  // get another key.
  EXPECT_NE(parsed.message->key, 0u);
  EXPECT_FALSE(parsed.limit);

  struct Case {
    const char* what;
    std::string line;
  };
  // Several of these contain the word "assistant", so finding it in the raw line is not enough:
  // the type has to be read from the structure. The torn line is cut from the valid one above,
  // which shows that its first half alone is not accepted.
  const std::vector<Case> ignored = {
      {"a user line", R"({"type":"user","message":{"role":"user","content":"assistant"},"timestamp":")" + at(kJan1) + R"("})"},
      // Message text that spells out the keys is text, not structure.
      {"usage only inside text",
       R"({"type":"user","message":{"content":"{\"type\":\"assistant\",\"usage\":{\"input_tokens\":5}}"},"timestamp":")" + at(kJan1) +
           R"("})"},
      {"no timestamp", R"({"type":"assistant","message":{"id":"m","usage":{"input_tokens":5}},"requestId":"r"})"},
      {"a torn line", line.substr(0, line.size() / 2)},
      {"zero usage (a synthetic message)", assistant(kJan1, "m", "r", 0, 0)},
      {"not JSON", "assistant garbage"},
  };
  for (const auto& c : ignored) EXPECT_FALSE(parse_claude_line(c.line).message) << c.what;
}

// The key depends on the message id and the request id together. The time plays no part: `again`
// is one second later and still shares the key. An empty request id gives key 0.
TEST(ClaudeLine, RepeatsShareAKeyAndMissingIdsCountAlways) {
  const auto a = parse_claude_line(assistant(kJan1, "msg_1", "req_1", 1, 1)).message;
  const auto again = parse_claude_line(assistant(kJan1 + 1, "msg_1", "req_1", 1, 1)).message;
  const auto other_request = parse_claude_line(assistant(kJan1, "msg_1", "req_2", 1, 1)).message;
  const auto no_request = parse_claude_line(assistant(kJan1, "msg_1", "", 1, 1)).message;
  ASSERT_TRUE(a && again && other_request && no_request);
  EXPECT_EQ(a->key, again->key);
  EXPECT_NE(a->key, other_request->key);
  EXPECT_EQ(no_request->key, 0u);
}

TEST(ClaudeLine, ALimitMessageGivesItsResetTime) {
  // Opens the record up to the message text, and `tail` closes it, so each case supplies only the
  // words. The isApiErrorMessage flag is what sets these lines apart from the model's own text
  // further down.
  const std::string head = R"({"type":"assistant","isApiErrorMessage":true,"timestamp":")" + at(kJan1 + 3600) +
                           R"(","message":{"id":"m","model":"<synthetic>","content":[{"type":"text","text":")";
  const std::string tail = R"("}],"usage":{"input_tokens":0,"output_tokens":0}}})";
  // The number after the bar is the reset in Unix seconds, 04:00 on the same day, three hours
  // after the line's own time.
  const auto numeric = parse_claude_line(head + "Claude AI usage limit reached|1767240000" + tail);
  ASSERT_TRUE(numeric.limit);
  EXPECT_EQ(numeric.limit->at, kJan1 + 3600);
  EXPECT_EQ(numeric.limit->resets_at, 1767240000);
  // A limit line has zero usage, so it yields a limit but no message to count.
  EXPECT_FALSE(numeric.message);

  const auto worded = parse_claude_line(head + "You've hit your limit \u00B7 resets 3pm (Europe/Berlin)" + tail);
  ASSERT_TRUE(worded.limit);
  // A clock time in words is not turned into a timestamp. The text after "resets " is kept as
  // written, and resets_at stays empty.
  EXPECT_FALSE(worded.limit->resets_at);
  EXPECT_EQ(worded.limit->resets_text, "3pm (Europe/Berlin)");

  // The same words from the model itself are not the application's limit message.
  const auto said = parse_claude_line(
      R"({"type":"assistant","timestamp":")" + at(kJan1) +
      R"(","message":{"id":"m","content":[{"type":"text","text":"usage limit reached"}],"usage":{"input_tokens":3}},"requestId":"r"})");
  EXPECT_FALSE(said.limit);
  // The line is otherwise an ordinary message, so its 3 tokens still count.
  EXPECT_TRUE(said.message);
}

// Every message has key 0 and 100 tokens, so a total divided by 100 is the number of messages
// counted. Sharing key 0 must not make them repeats of one another.
std::vector<ClaudeMessage> messages_at(std::initializer_list<std::int64_t> times) {
  std::vector<ClaudeMessage> out;
  for (auto t : times) out.push_back({t, 0, TokenCounts{100, 0, 0, 0}});
  return out;
}

TEST(ClaudeWindows, StartAtTheFullHourAndLastFiveHours) {
  const std::int64_t h = 3600;
  struct Case {
    const char* what;
    std::vector<ClaudeMessage> messages;
    std::int64_t now;
    std::optional<std::int64_t> start;
    std::uint64_t window_tokens;
  };
  // In the second case the window runs from 02:00 to 07:00 and `now` is exactly 07:00, so the end
  // no longer belongs to it. In the last case the first message is at 00:30 and the third at
  // 05:28:20: a window counted from the message itself would last until 05:30 and take the third
  // in, while one from 00:00 ends at 05:00 and leaves two messages, 200 tokens, for the next.
  const std::vector<Case> cases = {
      {"one message: window from its full hour", messages_at({kJan1 + 2 * h + 1800}), kJan1 + 3 * h, kJan1 + 2 * h, 100},
      {"window ended: none open", messages_at({kJan1 + 2 * h + 1800}), kJan1 + 7 * h, std::nullopt, 0},
      {"a message after the window ended starts the next at its hour", messages_at({kJan1, kJan1 + 5 * h + 600}), kJan1 + 6 * h,
       kJan1 + 5 * h, 100},
      {"messages within five hours share the window", messages_at({kJan1 + 600, kJan1 + 2 * h, kJan1 + 4 * h + 3000}), kJan1 + 4 * h + 3100,
       kJan1, 300},
      {"continuous use: the second window starts where the first ended, at its hour",
       messages_at({kJan1 + 1800, kJan1 + 3 * h, kJan1 + 5 * h + 1700, kJan1 + 6 * h}), kJan1 + 6 * h + 60, kJan1 + 5 * h, 200},
  };
  for (const auto& c : cases) {
    const auto f = claude_figures(c.messages, std::nullopt, c.now);
    EXPECT_EQ(f.window_start, c.start) << c.what;
    EXPECT_EQ(f.window.total(), c.window_tokens) << c.what;
    // With no window open there is no start to measure the end from.
    if (c.start) {
      EXPECT_EQ(f.window_end, *c.start + 5 * h) << c.what;
    }
  }
}

TEST(ClaudeWindows, TheWeekCountsSevenDaysAndALimitHoldsUntilItsReset) {
  const std::int64_t day = 86400, now = kJan1 + 10 * day;
  const auto f = claude_figures(messages_at({now - 8 * day, now - 6 * day, now - 3600}), std::nullopt, now);
  // The message from eight days ago drops out, leaving two of 100 tokens. The message count below
  // follows the same seven days, not the whole list.
  EXPECT_EQ(f.week.total(), 200u);
  EXPECT_EQ(f.messages, 2u);
  EXPECT_EQ(f.last_activity, now - 3600);

  const LimitNote until{now - 600, now + 600, ""};
  // The message list is empty in these calls, so a limit holds on its own, without any counted
  // usage.
  EXPECT_TRUE(claude_figures({}, until, now).limit);
  // One second past the reset at now + 600.
  EXPECT_FALSE(claude_figures({}, until, now + 601).limit);
  const LimitNote worded{now - 600, std::nullopt, "3pm"};
  EXPECT_TRUE(claude_figures({}, worded, now).limit);
  EXPECT_FALSE(claude_figures({}, worded, now + 5 * 3600).limit);  // without a time, one window long
}

// `limits` goes in as raw JSON, so a test can pass null, an empty object or a piece that breaks
// off.
std::string token_count(std::int64_t t, const std::string& limits) {
  return R"({"timestamp":")" + at(t) +
         R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":5}},"rate_limits":)" + limits +
         "}}";
}

TEST(CodexLine, ReadsBothWindowsInEitherResetForm) {
  // Each window states its reset in a different form: the first as seconds from the line's time,
  // the second as a Unix time, here exactly seven days after kJan1.
  const auto snap = parse_codex_line(token_count(
      kJan1,
      R"({"primary":{"used_percent":62.5,"window_minutes":300,"resets_in_seconds":1200},"secondary":{"used_percent":12,"window_minutes":10080,"resets_at":1767830400}})"));
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->at, kJan1);
  ASSERT_TRUE(snap->primary && snap->secondary);
  EXPECT_DOUBLE_EQ(snap->primary->used_percent, 62.5);
  EXPECT_EQ(snap->primary->window_minutes, 300);
  EXPECT_EQ(snap->primary->resets_at, kJan1 + 1200);  // relative to the line's own time
  EXPECT_EQ(snap->secondary->resets_at, 1767830400);

  // The third line has "token_count" only as message text. In the last, the two closing braces
  // added by the helper close the inner objects and leave the payload and the record open.
  const std::vector<std::string> none = {
      token_count(kJan1, "null"), token_count(kJan1, "{}"),
      R"({"timestamp":")" + at(kJan1) + R"(","type":"response_item","payload":{"type":"message","content":"token_count"}})",
      token_count(kJan1, R"({"primary":{"used_percent":62.5)"),  // torn
  };
  for (const auto& line : none) EXPECT_FALSE(parse_codex_line(line)) << line;
}

TEST(CodexWindow, AWindowPastItsResetReadsAsReset) {
  // The reset counts from its exact second: at 99 the 80 % still stands, at 100 it reads 0.
  const LimitWindow w{80, 300, kJan1 + 100};
  EXPECT_FALSE(window_now(w, kJan1 + 99).reset);
  EXPECT_DOUBLE_EQ(window_now(w, kJan1 + 99).used_percent, 80);
  EXPECT_TRUE(window_now(w, kJan1 + 100).reset);
  EXPECT_DOUBLE_EQ(window_now(w, kJan1 + 100).used_percent, 0);

  ProfileUsage full;
  // The 5-hour window has 70 % left but the weekly one has none, and the fuller of the two
  // decides: the profile is at its limit, has no room, and its summary speaks of the week.
  full.codex = LimitSnapshot{kJan1, LimitWindow{30, 300, kJan1 + 100}, LimitWindow{100, 10080, kJan1 + 9000}};
  EXPECT_TRUE(at_limit(full, kJan1));
  EXPECT_EQ(room_percent(full, kJan1), 0.0);
  EXPECT_FALSE(at_limit(full, kJan1 + 9000));  // the week reset: the 5-hour one (reset too) binds
  EXPECT_EQ(usage_summary(full, kJan1).substr(0, 15), "100 % this week");
}

TEST(JsonCursor, SkipsDeepNestingWithoutRecursionAndRejectsTornInput) {
  // 200,000 nested arrays would exhaust the stack of a reader that calls itself for each level.
  // The key after them shows that the skip ends exactly behind the value.
  const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"b\":7}";
  JsonCursor c(deep);
  ASSERT_TRUE(c.enter_object());
  std::string_view key;
  ASSERT_TRUE(c.next_key(key));
  EXPECT_EQ(key, "a");
  // The value has to be skipped or read before next_key is called again, since the cursor stands
  // in front of it.
  ASSERT_TRUE(c.skip_value());
  ASSERT_TRUE(c.next_key(key));
  EXPECT_EQ(key, "b");
  EXPECT_EQ(c.number_value(), 7.0);

  // The only quote after the text begins is an escaped one, so the string has no end and skipping
  // it must fail.
  JsonCursor torn(R"({"a":"unterminated \" string)");
  ASSERT_TRUE(torn.enter_object());
  ASSERT_TRUE(torn.next_key(key));
  EXPECT_FALSE(torn.skip_value());
  // The surrogate pair becomes one character, while the lone half at the end becomes the
  // replacement character instead of invalid UTF-8.
  EXPECT_EQ(unescape_json_string(R"(caf\u00e9 \ud83d\ude00 \"x\" \ud800)"), "caf\u00e9 \U0001F600 \"x\" \uFFFD");
}

TEST(Account, ReadsOnlyTheAccountEntry) {
  // A project entry earlier in the text holds an oauthAccount of its own with a different address.
  // Taking the first match by name would return that one; only the entry at the top level counts.
  const auto a = claude_account_entry(
      R"({"numStartups":3,"projects":{"/x":{"oauthAccount":{"emailAddress":"wrong@x"}}},"oauthAccount":{"accountUuid":"u","emailAddress":"jo@example.com","organizationName":"Acme \u00c6"},"userID":"z"})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->email, "jo@example.com");
  EXPECT_EQ(a->organization, "Acme \u00C6");
  EXPECT_TRUE(a->signed_in);
  // A null entry gives the same result as having no entry: no account.
  EXPECT_FALSE(claude_account_entry(R"({"oauthAccount":null})"));
  EXPECT_FALSE(claude_account_entry(R"({"numStartups":1})"));
}

}  // namespace
}  // namespace velmora::usage
