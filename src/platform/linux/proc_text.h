#pragma once
// Readers of the /proc texts of one process, pure so they are tested and fuzzed without
// real processes.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/processes.h"

namespace velmora::platform::linux_text {

// "pid (comm) S ppid ...": the state letter and the parent id. The name may itself hold
// ')' and spaces, so the fields are read after the last ')'. False when they are missing.
[[nodiscard]] bool parse_proc_stat(std::string_view stat, char& state, std::uint32_t& ppid);
// Field 22 of a /proc/<pid>/stat line: when the process started, in clock ticks since boot.
[[nodiscard]] std::optional<std::uint64_t> proc_stat_start_time(std::string_view stat);

}  // namespace velmora::platform::linux_text

namespace velmora::platform {

// The command line from the cmdline bytes: arguments joined by single spaces, trailing NULs
// ignored, as valid UTF-8.
[[nodiscard]] std::string command_line_from_proc(std::string_view cmdline);

// The record of `pid` from its cmdline bytes (NUL-separated arguments, trailing NULs
// ignored), its stat line (parent 0 when unreadable) and its executable link (may be empty).
[[nodiscard]] ProcessRecord process_record_from_proc(std::uint32_t pid, std::string_view cmdline, std::string_view stat,
                                                     std::string_view exe);

}  // namespace velmora::platform
