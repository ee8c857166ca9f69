/*
 * Turns appended log lines into token counts per message and sums them for the current window and
 * the week. ClaudeUsage::refresh parses the new lines on one or more threads, each filling its own
 * Partial, then merges these into the sorted messages_ on the caller's thread. claude_figures
 * works from that list and the stored limit alone, so figures can be asked again with a later now
 * without reading any log. It depends on the time order that refresh keeps.
 */
#include "usage/claude_usage.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

#include "model/timestamps.h"
#include "usage/json_cursor.h"

namespace velmora::usage {
namespace {

std::uint64_t fnv1a(std::uint64_t h, std::string_view s) {
  // The unsigned char matters: a signed one would extend bytes from 0x80 up into the high bits and
  // change the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::uint64_t message_key(std::string_view id, std::string_view request) {
  // Both parts are needed to tell a repeat from a new message; 0 means no key, and refresh then
  // skips the duplicate check.
  if (id.empty() || request.empty()) return 0;
  std::uint64_t h = fnv1a(0xcbf29ce484222325ULL, id);
  // The extra XOR marks the border between the parts, so "ab" with "c" does not simply hash as the
  // run "abc", as "a" with "bc" would.
  h = fnv1a(h ^ 0xff, request);
  // A real hash of 0 becomes 1, because 0 is taken for "no key".
  return h == 0 ? 1 : h;
}

std::optional<std::int64_t> epoch_seconds(std::string_view rfc3339) {
  auto t = parse_rfc3339(rfc3339);
  if (!t) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
}

std::uint64_t count_of(JsonCursor& c) {
  auto v = c.number_value();
  // A missing, zero or negative number counts as 0; a negative one has no unsigned value.
  return v && *v > 0 ? static_cast<std::uint64_t>(*v) : 0;
}

std::optional<TokenCounts> read_usage(JsonCursor& c) {
  if (!c.enter_object()) {
    (void)c.skip_value();
    return std::nullopt;
  }
  TokenCounts t;
  std::string_view key;
  while (c.next_key(key)) {
    if (key == "input_tokens")
      t.input = count_of(c);
    else if (key == "output_tokens")
      t.output = count_of(c);
    else if (key == "cache_creation_input_tokens")
      t.cache_creation = count_of(c);
    else if (key == "cache_read_input_tokens")
      t.cache_read = count_of(c);
    else if (!c.skip_value())
      return std::nullopt;
  }
  if (c.failed()) return std::nullopt;
  return t;
}

bool contains_ascii_nocase(std::string_view hay, std::string_view needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
           auto lower = [](char x) { return x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x; };
           return lower(a) == lower(b);
         }) != hay.end();
}

// "Claude AI usage limit reached|1750000000", "5-hour limit reached ∙ resets 3pm",
// "You've hit your limit · resets 3pm (Europe/Berlin)": the reset time as a number after
// '|', else the words after "resets " up to the end of that text.
std::optional<LimitNote> limit_note_of(std::string_view content, std::int64_t at) {
  // Both tests must pass: "limit", and one of the two phrases. Letter case is ignored here, but
  // not in the search for "resets " below.
  if (!contains_ascii_nocase(content, "limit") ||
      !(contains_ascii_nocase(content, "reached") || contains_ascii_nocase(content, "hit your")))
    return std::nullopt;
  LimitNote note;
  note.at = at;
  if (auto bar = content.find('|'); bar != std::string_view::npos) {
    std::int64_t v = 0;
    const char* first = content.data() + bar + 1;
    auto [ptr, ec] = std::from_chars(first, content.data() + content.size(), v);
    // At least one digit must follow the bar and the value must be positive; otherwise the search
    // for words below gets its turn. Parsing stops at the first character that is no digit, such
    // as the closing quote.
    if (ec == std::errc() && ptr != first && v > 0) note.resets_at = v;
  }
  if (!note.resets_at) {
    if (auto r = content.find("resets "); r != std::string_view::npos) {
      std::string_view rest = content.substr(r + 7);
      // The content is still raw JSON, so a quote ends the text. Without one, find gives npos and
      // the minimum caps the words at 80 bytes.
      rest = rest.substr(0, std::min(rest.find('"'), std::size_t{80}));
      note.resets_text = unescape_json_string(rest);
    }
  }
  return note;
}

}  // namespace

ClaudeLine parse_claude_line(std::string_view line) {
  ClaudeLine out;
  // Most lines are the user's side or tool output: only assistant lines carry usage.
  if (line.find("\"assistant\"") == std::string_view::npos) return out;
  JsonCursor c(line);
  if (!c.enter_object()) return out;
  std::string_view key, type, timestamp, request_id, message_id, content;
  bool api_error = false;
  std::optional<TokenCounts> usage;
  while (c.next_key(key)) {
    if (key == "type") {
      type = c.string_value().value_or("");
    } else if (key == "timestamp") {
      timestamp = c.string_value().value_or("");
    } else if (key == "requestId") {
      request_id = c.string_value().value_or("");
    } else if (key == "isApiErrorMessage") {
      api_error = c.bool_value().value_or(false);
    } else if (key == "message") {
      if (!c.enter_object()) {
        if (!c.skip_value()) return out;
        continue;
      }
      std::string_view mkey;
      while (c.next_key(mkey)) {
        if (mkey == "id")
          message_id = c.string_value().value_or("");
        else if (mkey == "usage")
          usage = read_usage(c);
        else if (mkey == "content")
          content = c.value_span().value_or("");
        else if (!c.skip_value())
          return out;
      }
      if (c.failed()) return out;
    } else if (!c.skip_value()) {
      return out;
    }
  }
  // The type is tested after the whole line is read, since keys may come in any order and the
  // quick search above also hits the word inside other values.
  if (c.failed() || type != "assistant") return out;
  const auto at = epoch_seconds(timestamp);
  if (!at) return out;
  // Without the error flag, a reply that merely talks about limits would be taken for one.
  if (api_error) out.limit = limit_note_of(content, *at);
  // A message with no tokens is dropped, so it neither opens a window nor adds to the message
  // count.
  if (usage && usage->total() > 0) out.message = ClaudeMessage{*at, message_key(message_id, request_id), *usage};
  return out;
}

ClaudeFigures claude_figures(const std::vector<ClaudeMessage>& messages, const std::optional<LimitNote>& limit, std::int64_t now) {
  ClaudeFigures f;
  std::optional<std::int64_t> start, last;
  TokenCounts current;
  for (const auto& m : messages) {
    // The window's end is exclusive: a message exactly five hours after the start opens the next
    // one. last is set whenever start is, so it can be read here.
    if (!start || m.at >= *start + kWindowSeconds || m.at - *last >= kWindowSeconds) {
      // Rounds down to the full hour: 38400 (10:40) gives 36000 (10:00), and the window ends at
      // 54000 (15:00). The second modulo keeps times before the epoch rounding down too: -100
      // gives -3600.
      start = m.at - (((m.at % 3600) + 3600) % 3600);
      current = {};
    }
    current += m.tokens;
    last = m.at;
    if (m.at >= now - kWeekSeconds) {
      f.week += m.tokens;
      ++f.messages;
    }
  }
  if (last) f.last_activity = *last;
  // After the loop, start and current describe the newest window. It is reported just while now
  // lies inside it; otherwise the window fields keep their empty defaults.
  if (start && now >= *start && now < *start + kWindowSeconds) {
    f.window = current;
    f.window_start = *start;
    f.window_end = *start + kWindowSeconds;
  }
  if (limit) {
    // A limit with a reset time holds until then; one without, for the window it was hit in.
    const bool holds = limit->resets_at ? now < *limit->resets_at : now < limit->at + kWindowSeconds;
    if (holds) f.limit = limit;
  }
  return f;
}

namespace {

struct Partial {
  std::vector<ClaudeMessage> messages;
  std::optional<LimitNote> limit;
};

}  // namespace

bool ClaudeUsage::refresh(std::int64_t now) {
  auto partials = read_changes<Partial>(logs_, [](std::string_view text, Partial& out) {
    for_each_line(text, [&](std::string_view line) {
      auto parsed = parse_claude_line(line);
      if (parsed.message) out.messages.push_back(*parsed.message);
      if (parsed.limit && (!out.limit || parsed.limit->at >= out.limit->at)) out.limit = std::move(parsed.limit);
    });
  });
  bool changed = false;
  const std::int64_t horizon = now - kWeekSeconds - 24 * 3600;
  // Marks the border between the messages already in time order and those appended below.
  const auto old_size = messages_.size();
  for (auto& p : partials) {
    for (const auto& m : p.messages) {
      // Tested before the key is stored, so old log lines do not fill seen_.
      if (m.at < horizon) continue;
      // This also catches keyed messages that come again when a replaced or shrunken file is read
      // from its start.
      if (m.key != 0 && !seen_.insert(m.key).second) continue;
      messages_.push_back(m);
    }
    if (p.limit && (!limit_ || p.limit->at >= limit_->at)) {
      limit_ = std::move(p.limit);
      changed = true;
    }
  }
  if (messages_.size() != old_size) {
    changed = true;
    auto by_time = [](const ClaudeMessage& a, const ClaudeMessage& b) { return a.at < b.at; };
    std::sort(messages_.begin() + static_cast<std::ptrdiff_t>(old_size), messages_.end(), by_time);
    // The merge needs both halves sorted, hence the sort of the new part first; the old part is
    // not sorted again.
    std::inplace_merge(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(old_size), messages_.end(), by_time);
  }
  // Older than the week (and a day's margin for the window that spans it) never counts again.
  const auto keep = std::find_if(messages_.begin(), messages_.end(), [&](const ClaudeMessage& m) { return m.at >= horizon; });
  // In a sorted list the messages that are too old form the front part, so one erase removes them.
  messages_.erase(messages_.begin(), keep);
  return changed;
}

}  // namespace velmora::usage
