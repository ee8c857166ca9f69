#pragma once
// Claude Code's token use from its session logs (CLAUDE_CONFIG_DIR/projects/**/*.jsonl):
// every assistant message's `usage` with its UTC timestamp, each message counted once (the
// logs repeat a message: one message id and request id count once), and the last message
// that says the account hit its limit. Only those fields are read; no message text is kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "usage/followed_logs.h"

namespace velmora::usage {

struct TokenCounts {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::uint64_t cache_creation = 0;
  std::uint64_t cache_read = 0;
  [[nodiscard]] std::uint64_t total() const { return input + output + cache_creation + cache_read; }
  TokenCounts& operator+=(const TokenCounts& o) {
    input += o.input;
    output += o.output;
    cache_creation += o.cache_creation;
    cache_read += o.cache_read;
    return *this;
  }
  friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

struct ClaudeMessage {
  std::int64_t at = 0;    // seconds since the epoch, UTC
  std::uint64_t key = 0;  // hash of message id and request id; 0 when the log gave neither
  TokenCounts tokens;
};

struct LimitNote {
  std::int64_t at = 0;                    // when the log said so
  std::optional<std::int64_t> resets_at;  // when the message gave the time as a number
  std::string resets_text;                // else its own words for it ("3pm (Europe/Berlin)"), if any
};

// One line's worth; exposed for the tests and the benchmark's reference count.
struct ClaudeLine {
  std::optional<ClaudeMessage> message;
  std::optional<LimitNote> limit;
};
[[nodiscard]] ClaudeLine parse_claude_line(std::string_view line);

inline constexpr std::int64_t kWindowSeconds = 5 * 3600;
inline constexpr std::int64_t kWeekSeconds = 7 * 24 * 3600;

struct ClaudeFigures {
  TokenCounts window;                        // the current 5-hour window's
  std::optional<std::int64_t> window_start;  // none when no window is open now
  std::optional<std::int64_t> window_end;
  TokenCounts week;                // the last 7 days'
  std::optional<LimitNote> limit;  // the limit the account hit, while it still holds
  std::optional<std::int64_t> last_activity;
  std::uint64_t messages = 0;  // counted messages in the last 7 days
};

// The 5-hour windows: one starts at the full hour of the first message after the previous
// window ended or after a gap of 5 hours, and lasts 5 hours. `messages` sorted by time.
[[nodiscard]] ClaudeFigures claude_figures(const std::vector<ClaudeMessage>& messages, const std::optional<LimitNote>& limit,
                                           std::int64_t now);

// The followed logs of one Claude home and what they said so far.
class ClaudeUsage {
 public:
  explicit ClaudeUsage(const fs::path& claude_home) : logs_(claude_home / "projects") {}
  // Reads what was appended since the last call; returns whether anything counted changed.
  bool refresh(std::int64_t now);
  [[nodiscard]] ClaudeFigures figures(std::int64_t now) const { return claude_figures(messages_, limit_, now); }
  [[nodiscard]] std::size_t file_count() const { return logs_.file_count(); }

 private:
  FollowedLogs logs_;
  std::unordered_set<std::uint64_t> seen_;
  std::vector<ClaudeMessage> messages_;  // sorted by time, last 8 days
  std::optional<LimitNote> limit_;
};

}  // namespace velmora::usage
