#pragma once
// Readers of what the Windows tools print. Each takes the raw bytes of standard output;
// the caller has already checked that the tool started and exited with code 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::win {

// One process of the Win32_Process listing.
struct WinProcess {
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;  // 0 when no usable parent id was reported
  std::string command_line;      // never empty
  friend bool operator==(const WinProcess&, const WinProcess&) = default;
};

// ConvertTo-Json output of ProcessId, ParentProcessId and CommandLine: an array, or a
// single object when one process was reported. Ids count only as unsigned JSON integers
// (low 32 bits kept), anything else is 0; a record needs a non-zero pid and a non-empty
// string command line. Unparsable text or any other JSON value gives an empty listing;
// malformed elements are skipped one by one. Listing order is kept.
[[nodiscard]] std::vector<WinProcess> parse_win32_processes(std::string_view stdout_bytes);

// where NAME: the first line, trimmed, when the output is strictly valid UTF-8 and that
// line is non-empty. Later lines are never considered.
[[nodiscard]] std::optional<std::string> where_first_line(std::string_view stdout_bytes);

}  // namespace velmora::win
