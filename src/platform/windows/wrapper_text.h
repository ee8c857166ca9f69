#pragma once
// Texts of a profile's Windows wrapper: the .cmd script, the PowerShell script that makes
// the .lnk shortcut, its encoded form and argument vector, the shortcut's argument texts
// and the failure messages of the shortcut step. Pure; compiles everywhere.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "platform/launchers.h"
#include "platform/windows/command_line_text.h"

namespace velmora::win {

// The .cmd text of the launch the script describes: UTF-8 without a byte-order mark,
// every line ended by CR LF:
//   @echo off
//   chcp 65001 >nul                               (only when a value is not ASCII)
//   if not exist "DATA" mkdir "DATA"
//   if not exist "HOME" mkdir "HOME"              (only with a variable)
//   set "VAR=HOME"                                (only with a variable)
//   "EXE"                                         (a console tool)
//   start "" "EXE" --user-data-dir="DATA"         (a desktop application)
// Values are inserted as given except that each % is doubled (a batch file would
// otherwise expand %NAME% or %1 inside them) and, in the --user-data-dir value, the
// backslashes before its closing quote are doubled so the application does not read
// "\"" as an escaped quote. A value holding a double quote, line break or NUL is refused:
// it would end the quoting or the line and let the rest run as commands, and no Windows
// path can hold one; so is a variable name that is not a plain identifier. cmd reads a
// script in the console code page, so a script with non-ASCII values first switches that
// to UTF-8.
[[nodiscard]] Result<std::string> script_text(const platform::WrapperScript& script);

// The PowerShell script that writes a shortcut from its six arguments (238 characters, LF
// line ends), as UTF-16LE bytes in standard Base64, as -EncodedCommand wants (636
// characters). Values only ever arrive as $args, never inside the script.
[[nodiscard]] std::string shortcut_encoded_command();

struct ShortcutFields {
  std::string path;         // the .lnk file
  std::string target;       // TargetPath
  std::string arguments;    // Arguments
  std::string working_dir;  // WorkingDirectory
  int window_style = 1;     // 1 normal, 7 minimised
  std::string description;  // Description (tooltip)
};
// powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand B64 --
// followed by the six values in order.
[[nodiscard]] Invocation shortcut_invocation(const ShortcutFields& fields);

// Claude desktop shortcut: --user-data-dir="DATA", with DATA's double quotes written as \"
// and the backslashes before a quote or the closing quote doubled, so the application
// reads back exactly DATA (a data folder ending in "\" would otherwise swallow the quote).
[[nodiscard]] std::string desktop_shortcut_arguments(std::string_view data_dir);
// Script kinds: /c ""SCRIPT"" (cmd.exe drops the outer pair and runs the quoted path).
[[nodiscard]] std::string script_shortcut_arguments(std::string_view script_path);

// "exit code: N": decimal, or 0x and eight upper-case hex digits when the top bit is set
// (NTSTATUS values such as 0xC0000135 read better that way).
[[nodiscard]] std::string exit_code_text(std::uint32_t code);
// "powershell shortcut create exited with exit code: N (STDERR)", the captured error
// stream decoded lossily and trimmed.
[[nodiscard]] AppError shortcut_exit_error(std::uint32_t code, std::string_view stderr_bytes);
// "powershell launch: WHY" when powershell.exe could not be started.
[[nodiscard]] AppError powershell_launch_error(std::string_view system_error);

}  // namespace velmora::win
