#pragma once
// Text of a Windows per-profile command: a .cmd file that runs `velmoractl.exe run ID` with
// the caller's arguments in the caller's console and folder. Pure; compiles everywhere.
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora::win {

// The second line, by which Velmora knows the file as its own.
inline constexpr std::string_view kProfileCommandMark = "@rem Velmora profile command: Velmora rewrites and removes this file.";
inline constexpr std::string_view kProfileCommandConfiguration = "@rem Velmora configuration: ";

// UTF-8 without a byte-order mark, CR LF line ends:
//   @echo off
//   @rem Velmora profile command: ...
//   "CTL" run ID -- %*
//   exit /b %ERRORLEVEL%
// Each % in CTL is doubled. A CTL holding a double quote, line break or NUL is refused. A
// non-ASCII CTL is read with the console switched to UTF-8 for that line only: the
// caller's code page is saved first and restored before the tool's status is returned,
// since the console is the caller's own.
// With a configuration, the third line is "@rem Velmora configuration: " and that text.
[[nodiscard]] Result<std::string> profile_command_text(std::string_view ctl_program, std::string_view profile_id,
                                                       std::string_view configuration = {});
// Whether the start of a file carries the mark.
[[nodiscard]] bool is_profile_command_text(std::string_view head);
// The configuration line's text after the mark; "" when there is none; nullopt without the mark.
[[nodiscard]] std::optional<std::string> profile_command_configuration(std::string_view head);

}  // namespace velmora::win
