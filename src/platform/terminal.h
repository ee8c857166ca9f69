#pragma once
// Terminal windows: a command text in a new window that stays open, and the text that
// installs a command-line tool there.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "platform/programs.h"

namespace velmora::platform {

// The terminal text that installs an npm package as a command-line tool. Linux: into npm's
// global folder when the user may write there, else into ~/.local (no root needed), and a
// plain explanation when npm is missing; Windows: `install_command` itself.
[[nodiscard]] std::string cli_install_text(std::string_view install_command, std::string_view package, std::string_view display_name);

// A command text in a new terminal window that stays open. `title` is shown literally;
// `extra_env` goes into the child's environment, never into the command text. The command
// starts in `start_dir` when given (and not at all when that folder is gone), else in the
// home folder, as from a fresh terminal.
[[nodiscard]] Status open_in_terminal(const std::string& command_text, const std::string& title = "Velmora", const EnvVars& extra_env = {},
                                      const std::optional<fs::path>& start_dir = std::nullopt);

}  // namespace velmora::platform
