#pragma once
// The Windows tools Velmora runs, as argument vectors, and the command texts it hands
// cmd.exe. Pure; the Windows platform layer starts them, tests compare them.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "platform/windows/command_line_text.h"

namespace velmora::win {

// The process listing: every process's id, parent id and command line as compressed JSON.
inline constexpr std::string_view kProcessListingScript =
    "Get-CimInstance Win32_Process | Select-Object ProcessId,ParentProcessId,CommandLine | ConvertTo-Json -Compress";
[[nodiscard]] Invocation process_listing_invocation();

[[nodiscard]] Invocation taskkill_polite_invocation(std::uint32_t pid);  // taskkill.exe /PID n
[[nodiscard]] Invocation taskkill_forced_invocation(std::uint32_t pid);  // taskkill.exe /F /T /PID n

[[nodiscard]] Invocation where_invocation(std::string_view command);  // where NAME

// open_in_terminal: a new console that runs `command_text`, then waits for a key.
inline constexpr std::string_view kConsoleDoneSuffix = " & echo. & echo --- done --- & pause";
[[nodiscard]] Invocation console_invocation(std::string_view command_text);

// What the console title shows: the title without double quotes, each run of carriage
// returns and line feeds made one space (a title is one line).
[[nodiscard]] std::string console_title_name(std::string_view title);

// open_in_terminal with a window title: `title TITLE && COMMAND_TEXT` in the console of
// console_invocation. TITLE is `console_title_name` made literal with carets, so nothing in
// a profile's name can add a command, a redirection or a variable expansion. The plain
// title "Velmora" is the console's own and adds nothing.
[[nodiscard]] Invocation titled_console_invocation(std::string_view title, std::string_view command_text);

// Revealing never runs anything: a file is shown selected in its folder, a folder opens.
// explorer reads its own command line rather than MSVC argv, and the form it documents
// keeps the quotes on the path only: explorer /select,"PATH" or explorer "PATH" (commas
// and spaces in PATH stay part of it). Fails on a path holding a double quote or NUL.
[[nodiscard]] Result<std::string> reveal_command_line(std::string_view path, bool is_directory);

}  // namespace velmora::win
