#pragma once
// Ending a profile's processes: politely first, by force after a grace period.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "process/inventory.h"

namespace velmora {

inline constexpr std::chrono::milliseconds kStopGrace{2000};
// How often a process is checked where the system cannot report its exit.
inline constexpr std::chrono::milliseconds kStopPoll{100};
inline constexpr std::chrono::milliseconds kStopSettle{150};

// 0 for a Chromium-based app's crash reporter ("chrome_crashpad_handler"), else 1: the reporter
// is asked to close first, the other processes in listing order.
[[nodiscard]] int kill_rank(std::string_view command_line);
// Stable: equal ranks keep their listing order.
[[nodiscard]] std::vector<ProcessRecord> ordered_by_kill_rank(std::vector<ProcessRecord> records);

// Ends every process of the profile's instance (from fresh listings; a command-line
// profile's daemons included); returns how many matched at the start. Never fails: the operating system's refusals are ignored.
[[nodiscard]] std::uint32_t stop_profile_instances(std::string_view data_dir, AppKind kind);

}  // namespace velmora
