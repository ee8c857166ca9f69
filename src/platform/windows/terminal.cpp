// Terminal windows: a console window through cmd.exe's `start`, and the install text, which
// on Windows is the install command itself.
#include <windows.h>

#include "platform/terminal.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/win32.h"

namespace velmora::platform {

std::string cli_install_text(std::string_view install_command, std::string_view, std::string_view) { return std::string(install_command); }

Status open_in_terminal(const std::string& command_text, const std::string& title, const EnvVars& extra_env,
                        const std::optional<fs::path>& start_dir) {
  win::Invocation inv = win::titled_console_invocation(title, command_text);
  const fs::path cmd = win32::tool_path("cmd.exe");
  inv.program = win32::path_text(cmd);
  auto line = win::console_command_line(inv);
  if (!line) return fail(AppError::io(line.error().message()));
  win32::StartOptions opts;
  opts.no_window = true;  // the outer interpreter only asks `start` for the visible console
  opts.extra_env = &extra_env;
  // The new console inherits the folder `start` is run in.
  if (start_dir) opts.working_dir = &*start_dir;
  auto started = win32::start_process(cmd, win32::wide(*line), opts);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace velmora::platform
