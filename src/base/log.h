#pragma once
// The program's diagnostic lines: "[velmora] TEXT", one line per call, on standard error and,
// once a log file is set (the Windows shell's velmora.log), appended there too. Control
// characters in TEXT are shown as visible escapes, so a name or path read from a file can
// neither end the line early nor drive the terminal that shows it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace velmora {

// "[velmora] " + TEXT + "\n", written whole (lines from several threads never interleave).
void log_line(std::string_view text);
// The same without the prefix: the fatal stop's "<message>: <reason>", which people and
// scripts read as it is.
void log_unprefixed_line(std::string_view text);

// From now on every line is appended to `file` as well (created when missing). A file past
// `keep_limit` bytes is first renamed to "<file>.old", replacing an earlier one. A file that
// cannot be opened is skipped: the lines still reach standard error. An empty path: no file.
void set_log_file(const std::filesystem::path& file, std::uintmax_t keep_limit = std::uintmax_t{1} << 20);

// While set, each finished line (with its "\n") goes to `capture` instead of standard error;
// the log file still receives it. An empty function restores standard error.
void set_log_capture(std::function<void(std::string_view line)> capture);

}  // namespace velmora
