/*
 * Turns the raw bytes of one process's /proc files into numbers, text and a ProcessRecord, without
 * opening anything itself. Both stat readers count from the last ')' and report failure when no
 * digits stand where the number should be. The record builder strips trailing NULs once, splits
 * and joins the same bytes, and falls back to parent 0 on a bad stat line.
 */
#include "platform/linux/proc_text.h"

#include <string>

#include "base/utf8.h"

namespace velmora::platform::linux_text {

bool parse_proc_stat(std::string_view stat, char& state, std::uint32_t& ppid) {
  const auto close = stat.rfind(')');
  // Room for ") S " is required, so the state can be read unchecked; a line ending right there
  // fails below for want of digits.
  if (close == std::string_view::npos || close + 4 > stat.size()) return false;
  std::size_t i = close + 2;
  state = stat[i];
  i += 2;
  std::uint64_t v = 0;
  bool any = false;
  while (i < stat.size() && stat[i] >= '0' && stat[i] <= '9') {
    // A parent id never has more than ten digits; more is not a stat line of ours.
    if (v > 0xffffffffULL) return false;
    v = v * 10 + static_cast<std::uint64_t>(stat[i] - '0');
    any = true;
    ++i;
  }
  // Catches ten-digit values past 32 bits, such as 4294967296, which the check inside the loop
  // lets through. `ppid` is written only on success, `state` possibly before a failure.
  if (!any || v > 0xffffffffULL) return false;
  ppid = static_cast<std::uint32_t>(v);
  return true;
}

std::optional<std::uint64_t> proc_stat_start_time(std::string_view stat) {
  // The name in parentheses may hold spaces and ')': fields are counted after the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t i = close + 1;
  // Field 3 (the state) is the first after it; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    while (i < stat.size() && stat[i] == ' ') ++i;
    while (i < stat.size() && stat[i] != ' ') ++i;
  }
  while (i < stat.size() && stat[i] == ' ') ++i;
  std::uint64_t v = 0;
  bool any = false;
  for (; i < stat.size() && stat[i] >= '0' && stat[i] <= '9'; ++i) {
    // Stops before the next step could wrap: at the limit, 1844674407370955160, even a 9 still
    // fits.
    if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(stat[i] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return v;
}

}  // namespace velmora::platform::linux_text

namespace velmora::platform {

namespace {

std::string_view without_trailing_nuls(std::string_view cmdline) {
  while (!cmdline.empty() && cmdline.back() == '\0') cmdline.remove_suffix(1);
  return cmdline;
}

}  // namespace

std::string command_line_from_proc(std::string_view cmdline) {
  std::string line(without_trailing_nuls(cmdline));
  for (char& c : line)
    if (c == '\0') c = ' ';
  return lossy_utf8(line);
}

ProcessRecord process_record_from_proc(std::uint32_t pid, std::string_view cmdline, std::string_view stat, std::string_view exe) {
  cmdline = without_trailing_nuls(cmdline);
  char state = 0;
  std::uint32_t ppid = 0;
  if (!linux_text::parse_proc_stat(stat, state, ppid)) ppid = 0;
  ProcessRecord r{pid, ppid, {}, {}, {}};
  // Empty arguments in the middle are kept: "a\0\0b" gives "a", "" and "b". An empty cmdline gives
  // one empty argument.
  for (std::size_t start = 0;;) {
    const auto end = cmdline.find('\0', start);
    r.argv.push_back(lossy_utf8(cmdline.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!exe.empty()) r.exe = lossy_utf8(exe);
  r.command_line = command_line_from_proc(cmdline);
  return r;
}

}  // namespace velmora::platform
