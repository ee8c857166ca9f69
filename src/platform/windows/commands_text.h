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
[[nodiscard]] Invocation tasklist_invocation(std::uint32_t pid);         // tasklist.exe /FI "PID eq n" /NH

[[nodiscard]] Invocation where_invocation(std::string_view command);         // where NAME
[[nodiscard]] Invocation version_invocation(std::string_view executable);    // EXE --version

// open_in_terminal: a new console that runs `command_text`, then waits for a key.
inline constexpr std::string_view kConsoleDoneSuffix = " & echo. & echo --- done --- & pause";
[[nodiscard]] Invocation console_invocation(std::string_view command_text);

// What the console title shows after "Velmora - ": the name without double quotes, each
// run of carriage returns and line feeds made one space (a title is one line).
[[nodiscard]] std::string console_title_name(std::string_view profile_name);

// The command text of a CLI profile's console:
//   title Velmora - NAME && set "VAR=HOME" && "EXE"
// NAME is `console_title_name` made literal with carets, so nothing in a name can add a
// command, a redirection or a variable expansion. HOME and EXE sit inside double quotes,
// where cmd takes & | < > ( ) ^ literally; a double quote, line break or NUL in them would
// end the quoting or the command, and no Windows path holds one, so they are refused.
[[nodiscard]] Result<std::string> cli_launch_text(std::string_view profile_name, std::string_view variable,
                                                  std::string_view home_path, std::string_view executable);
// cmd.exe /C start "" cmd.exe /K TEXT with the text above; the console stays open by /K.
[[nodiscard]] Result<Invocation> cli_launch_invocation(std::string_view profile_name, std::string_view variable,
                                                       std::string_view home_path, std::string_view executable);

// Revealing never runs anything: a file is shown selected in its folder, a folder opens.
// As a vector: explorer "/select,PATH" for a file, explorer PATH for a folder.
[[nodiscard]] Invocation reveal_invocation(std::string_view path, bool is_directory);
// explorer reads its own command line rather than MSVC argv, and the form it documents
// keeps the quotes on the path only: explorer /select,"PATH" or explorer "PATH" (commas
// and spaces in PATH stay part of it). Fails on a path holding a double quote or NUL.
[[nodiscard]] Result<std::string> reveal_command_line(std::string_view path, bool is_directory);

}  // namespace velmora::win
