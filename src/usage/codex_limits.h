#pragma once
// Codex's own limit snapshots from its session logs (CODEX_HOME/sessions/YYYY/MM/DD/
// rollout-*.jsonl): `event_msg` lines whose payload is `token_count` carry the server's
// `rate_limits` (primary: the 5-hour window, secondary: the weekly one). The latest snapshot
// is the account's state; a window whose reset time has passed reads as reset.
#include <cstdint>
#include <optional>
#include <string_view>

#include "usage/followed_logs.h"

namespace velmora::usage {

struct LimitWindow {
  double used_percent = 0;
  std::optional<std::int64_t> window_minutes;
  std::optional<std::int64_t> resets_at;  // seconds since the epoch, UTC
  friend bool operator==(const LimitWindow&, const LimitWindow&) = default;
};

struct LimitSnapshot {
  std::int64_t at = 0;
  std::optional<LimitWindow> primary;
  std::optional<LimitWindow> secondary;
  friend bool operator==(const LimitSnapshot&, const LimitSnapshot&) = default;
};
[[nodiscard]] std::optional<LimitSnapshot> parse_codex_line(std::string_view line);

// A window as of `now`: its figure, or 0 and `reset` once its reset time has passed.
struct WindowNow {
  double used_percent = 0;
  std::optional<std::int64_t> window_minutes;
  std::optional<std::int64_t> resets_at;
  bool reset = false;
};
[[nodiscard]] WindowNow window_now(const LimitWindow& w, std::int64_t now);

class CodexLimits {
 public:
  explicit CodexLimits(const fs::path& codex_home) : logs_(codex_home / "sessions") {}
  bool refresh();
  [[nodiscard]] const std::optional<LimitSnapshot>& latest() const { return latest_; }

 private:
  FollowedLogs logs_;
  std::optional<LimitSnapshot> latest_;
};

}  // namespace velmora::usage
