#pragma once
// One profile's figures as the page, the tray and the terminal show them.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "usage/account.h"
#include "usage/claude_usage.h"
#include "usage/codex_limits.h"

namespace velmora::usage {

struct ProfileUsage {
  AccountIdentity account;
  std::optional<ClaudeFigures> claude;  // Claude Code profiles
  std::optional<LimitSnapshot> codex;   // Codex profiles (CLI and desktop)
};

// The Codex window that binds now: the fuller of the two (the 5-hour one on a tie).
struct BindingWindow {
  WindowNow window;
  bool weekly = false;
};
[[nodiscard]] std::optional<BindingWindow> binding_window(const LimitSnapshot& s, std::int64_t now);

// At the limit now: a Codex window at 100 % that has not reset, or a Claude limit note that
// still holds.
[[nodiscard]] bool at_limit(const ProfileUsage& u, std::int64_t now);
// Room left in percent (Codex: 100 less the binding window's figure); none where the
// application reports no limit to measure against (Claude Code below its limit).
[[nodiscard]] std::optional<double> room_percent(const ProfileUsage& u, std::int64_t now);

// {"account", "claude": {...} | null, "codex": {...} | null, "atLimit", "roomPercent"}; times
// as RFC 3339 UTC text.
[[nodiscard]] json usage_to_json(const ProfileUsage& u, std::int64_t now);
// The same members appended to `j` (after the profile's own).
void append_usage_json(json& j, const ProfileUsage& u, std::int64_t now);

// "62 % · resets 14:20", "limit reached · resets 3pm", "1.2M tokens · until 14:20"; empty when
// there is nothing to say. Times in local time.
[[nodiscard]] std::string usage_summary(const ProfileUsage& u, std::int64_t now);
// "1.2M", "850k", "1.5k", "312"
[[nodiscard]] std::string compact_count(std::uint64_t n);

}  // namespace velmora::usage
