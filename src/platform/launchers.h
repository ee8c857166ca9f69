#pragma once
// Per-profile wrappers: scripts and shortcuts (".sh" + ".desktop" on Linux, ".cmd" + ".lnk"
// on Windows).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

// The switch that gives a desktop application (Chromium-based) its own data folder; its
// value follows the "=".
inline constexpr std::string_view kDataDirSwitch = "--user-data-dir=";

// What a profile's wrapper script does: create the data folder and, when a variable is
// given, the home folder; set the variable to the home path; then run the executable,
// either as a console tool in the terminal the wrapper opened or as a desktop
// application with kDataDirSwitch and the data folder.
struct WrapperScript {
  std::string data_dir;
  std::optional<std::string> variable;  // CLAUDE_CONFIG_DIR / CODEX_HOME
  std::string home_path;                // used only with a variable
  std::string executable;
  bool desktop_app = false;
  // Variables set after the first one (ANTHROPIC_CONFIG_DIR), name and value.
  std::vector<std::pair<std::string, std::string>> more_vars = {};
  // Console tools: the folder the tool starts in (it reads its working folder as the
  // user's project); none leaves the folder the wrapper was started in.
  std::optional<std::string> start_dir = std::nullopt;
};
[[nodiscard]] std::string wrapper_script_extension();  // ".sh" / ".cmd"
[[nodiscard]] std::string shortcut_extension();        // ".desktop" / ".lnk"
// The wrapper's label on the wire (wrapperLabel): ".desktop launcher" / ".lnk shortcut".
[[nodiscard]] std::string wrapper_label();
// The script text, every inserted value quoted so that it cannot change what runs.
[[nodiscard]] Result<std::string> wrapper_script_text(const WrapperScript& script);
// Creates or replaces the script file (executable where that matters); Io on failure.
[[nodiscard]] Status write_wrapper_script(const fs::path& path, const std::string& text);

// A program with its arguments, each passed as one argument.
struct CommandSpec {
  fs::path program;
  std::vector<std::string> args;
};
// How a wrapper runs its script ("/bin/sh" + path on Linux).
[[nodiscard]] CommandSpec script_runner(const fs::path& script);

struct ShortcutSpec {
  fs::path target;
  std::vector<std::string> args;
  fs::path working_dir;
  int window_style = 1;  // 1 normal, 7 minimised; no equivalent on Linux
  std::string description;
  bool terminal = false;  // the target needs a terminal window (console tools)
};
// Whether a value can be written into a shortcut as it is (desktop entries hold UTF-8
// only); a wrapper whose values cannot goes through a script instead.
[[nodiscard]] bool shortcut_can_hold(const std::string& value);
// Creates or replaces a shortcut file (".desktop" entry on Linux); Message error on failure.
[[nodiscard]] Status create_shortcut(const fs::path& path, const ShortcutSpec& spec);
// Starts what a shortcut describes as a new, detached instance; Io error when it cannot.
[[nodiscard]] Status open_wrapper(const fs::path& path);
// Where a console tool's wrapper starts it when the profile has no start folder: the
// wrapper's own folder, never the home folder (there the tool would read the default
// account's ~/.claude/settings.json as the project's settings).
[[nodiscard]] fs::path console_start_dir(const fs::path& wrapper_folder);
// Quotes one argument for the command interpreter of open_in_terminal.
[[nodiscard]] std::string quote_for_terminal(const std::string& arg);

// Per-profile commands: small scripts in a folder on the user's PATH (Linux: ~/.local/bin)
// that run `velmoractl run ID` with the caller's arguments.
[[nodiscard]] fs::path profile_commands_dir(const fs::path& home);
[[nodiscard]] std::string profile_command_file_name(const std::string& command);  // Windows adds ".cmd"
// The script text. Its second line marks it as Velmora's, so that a file Velmora did not
// write is never replaced or removed; the third names the configuration (one line, no
// line break) that wrote it, so that two configurations sharing a home keep apart.
[[nodiscard]] std::string profile_command_text(const fs::path& ctl_program, const std::string& profile_id,
                                               const std::string& configuration);
// Whether the start of a file (its first few hundred bytes) carries that mark.
[[nodiscard]] bool is_profile_command_text(std::string_view head);
// The configuration a marked file names: nullopt without the mark, an empty text for a
// file of an earlier version, which names none.
[[nodiscard]] std::optional<std::string> profile_command_configuration(std::string_view head);

}  // namespace velmora::platform
