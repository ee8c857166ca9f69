// Accounts and room from the terminal: `velmoractl usage` (text and --json) for two profiles
// of each console kind, and `run KIND --pick` taking another profile when the default one is
// at its limit, saying which and why.
#include <gtest/gtest.h>

#include <fstream>

#include "model/timestamps.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::TestEnv;

// The script writes the value of CODEX_HOME, or the word unset when the variable is absent, to
// ran.var beside itself. No newline is added, so the tests can compare the file with a path
// exactly.
constexpr std::string_view kStandIn = "printf '%s' \"${CODEX_HOME-unset}\" > \"$(dirname \"$0\")/ran.var\"\n";

// Creates missing parent folders and replaces an existing file, so a second snapshot for a profile
// takes the place of the first.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Usage files are written straight into the data folders that create_profile returns, so the
// commands run afterwards have known figures to report.
class UsageFromTheTerminal : public ::testing::Test {
 protected:
  TestEnv env_;
  void SetUp() override { env_.write_script("codex", std::string(kStandIn)); }
  // The doubled args is intended: the command takes one parameter, itself called args.
  json create(const std::string& kind, const std::string& name) {
    auto r = env_.ctl("create_profile", json{{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.value();
  }
  static std::string home(const json& p, const char* sub) { return p["dataDir"].get<std::string>() + "/" + sub; }
  // The reading is dated three minutes ago and its window resets two hours ahead, both relative to
  // the clock, so it is current on whatever day the test runs despite the fixed date in the path.
  static void codex_snapshot(const json& p, int used) {
    const auto now = now_utc();
    const auto reset = std::chrono::duration_cast<std::chrono::seconds>((now + std::chrono::hours(2)).time_since_epoch()).count();
    write(fs::path(home(p, "codex-home")) / "sessions/2026/01/02/rollout-x.jsonl",
          R"({"timestamp":")" + format_rfc3339(now - std::chrono::minutes(3)) +
              R"(","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" + std::to_string(used) +
              R"(,"window_minutes":300,"resets_at":)" + std::to_string(reset) + "}}}}\n");
  }
  // The output count is zero, so the total equals the tokens passed in.
  static void claude_log(const json& p, int tokens) {
    write(fs::path(home(p, "claude-home")) / "projects/-x/s.jsonl",
          R"({"type":"assistant","message":{"id":"m1","usage":{"input_tokens":)" + std::to_string(tokens) +
              R"(,"output_tokens":0}},"requestId":"r1","timestamp":")" + format_rfc3339(now_utc() - std::chrono::minutes(10)) + "\"}\n");
  }
};

TEST_F(UsageFromTheTerminal, ShowsEachAccountAndItsRoom) {
  const json work = create("codex-cli", "Work"), side = create("codex-cli", "Side");
  const json writer = create("claude-cli", "Writer"), notes = create("claude-cli", "Notes");
  codex_snapshot(work, 62);
  codex_snapshot(side, 5);
  // Work has this file and must show as signed in, Side has none and must not. The text inside is
  // a marker that may not turn up in the output.
  write(fs::path(home(work, "codex-home")) / "auth.json", "{\"tokens\":\"never read\"}");
  write(fs::path(home(writer, "claude-home")) / ".claude.json",
        R"({"oauthAccount":{"emailAddress":"writer@example.com","organizationName":"Acme"},"projects":{}})");
  // 1500 tokens must read as 1.5k in the text and stay 1500 in the JSON.
  claude_log(writer, 1500);

  auto r = env_.ctl_raw({"usage"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("codex-cli/Work  signed in  62 % \u00B7 resets "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("codex-cli/Side  not signed in  5 %"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("claude-cli/Writer  writer@example.com (Acme)  1.5k tokens \u00B7 until "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("claude-cli/Notes  not signed in"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("never read"), std::string::npos);

  r = env_.ctl_raw({"usage", "Writer", "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json rows = json::parse(r.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["claude"]["window"]["total"], 1500);
  EXPECT_EQ(rows[0]["account"]["email"], "writer@example.com");
  // A name that matches no profile is an error with status 2, not an empty list.
  EXPECT_EQ(env_.ctl_raw({"usage", "Nobody"}).exit_code, 2);
}

TEST_F(UsageFromTheTerminal, PickTakesTheOneWithRoomWhenTheDefaultIsFull) {
  const json work = create("codex-cli", "Work"), side = create("codex-cli", "Side");
  ASSERT_EQ(env_.ctl_raw({"default", "codex-cli", "Work"}).exit_code, 0);
  // Side has 90 % left against 60 % for Work, so choosing by room alone would give Side.
  codex_snapshot(work, 40);
  codex_snapshot(side, 10);

  // Below its limit the default runs, although another has more room.
  auto r = env_.ctl_raw({"run", "codex-cli", "--pick"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testing::read_file(env_.bin() / "ran.var"), home(work, "codex-home"));
  EXPECT_NE(r.err.find("running Work: not at its limit"), std::string::npos) << r.err;

  // Work is now full. Side has used 10 %, hence the 90 % in the message below.
  codex_snapshot(work, 100);
  r = env_.ctl_raw({"run", "codex-cli", "--pick"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The script overwrites ran.var on each run, so this is the home of the second run.
  EXPECT_EQ(testing::read_file(env_.bin() / "ran.var"), home(side, "codex-home"));
  EXPECT_NE(r.err.find("running Side: Work is at its limit; most room left (90 %)"), std::string::npos) << r.err;

  EXPECT_EQ(env_.ctl_raw({"run", "Work", "--pick"}).exit_code, 2);  // --pick goes with a kind
}

}  // namespace
}  // namespace velmora
