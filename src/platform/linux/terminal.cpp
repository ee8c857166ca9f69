// Terminal windows: the user's terminal emulator running a command text through /bin/sh,
// and the npm install text for it.
#include "platform/env.h"
#include "platform/launchers.h"
#include "platform/linux/launcher_text.h"
#include "platform/program_search.h"
#include "platform/programs.h"
#include "platform/terminal.h"

namespace velmora::platform {
namespace {

// How a terminal takes a title and a program with its arguments. The title is always a
// separate argument; a terminal whose title option would parse it further gets none.
std::vector<std::string> terminal_args(const fs::path& terminal, const std::string& title, const std::string& script) {
  const std::string name = terminal.filename().string();
  std::vector<std::string> cmd{"/bin/sh", "-c", script};
  std::vector<std::string> head;
  if (name == "gnome-terminal" || name == "mate-terminal") {
    head = {"--title", title, "--"};
  } else if (name == "xfce4-terminal") {
    head = {"--title", title, "-x"};
  } else if (name == "kitty" || name == "foot") {
    head = {"--title", title};
  } else if (name == "alacritty") {
    head = {"--title", title, "-e"};
  } else if (name == "konsole") {
    head = {"-e"};  // its title option is a profile-property list; a name could add properties
  } else if (name == "x-terminal-emulator" || name == "xterm" || name == "uxterm" || name == "urxvt" || name == "rxvt" ||
             name == "lxterminal" || name == "terminator" || name == "tilix") {
    head = {"-T", title, "-e"};  // the x-terminal-emulator convention
  } else {
    head = {"-e"};
  }
  head.insert(head.end(), cmd.begin(), cmd.end());
  return head;
}

std::optional<fs::path> pick_terminal() {
  if (auto t = env_var("TERMINAL"); t && !t->empty())
    if (auto p = find_on_path(*t)) return p;
  for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"})
    if (auto p = find_on_path(name)) return p;
  return std::nullopt;
}

}  // namespace

std::string cli_install_text(std::string_view, std::string_view package, std::string_view display_name) {
  return linux_text::npm_install_script(package, display_name);
}

Status open_in_terminal(const std::string& command_text, const std::string& title, const EnvVars& extra_env,
                        const std::optional<fs::path>& start_dir) {
  auto terminal = pick_terminal();
  if (!terminal) return fail(AppError::of<Err::NoTerminal>());
  // The command gets its own line so that a trailing comment cannot swallow the rest; the
  // window then stays open until a key is pressed, as on the other platform.
  // A console tool treats its working folder as the user's project, and ours is wherever
  // Velmora was started: it starts in the folder asked for (a profile's start folder, never
  // run elsewhere when that is gone), else in the home folder, as from a fresh terminal.
  std::string start;
  if (start_dir)
    start = "cd -- " + quote_for_terminal(start_dir->string()) + " && ";
  else if (home_dir())
    start = "cd -- " + quote_for_terminal(home_dir()->string()) + " 2>/dev/null\n";
  const std::string script =
      start + command_text + "\necho\necho '--- done ---'\nprintf 'Press Enter to close . . . '\nread -r _ || true\n";
  return spawn_detached(*terminal, terminal_args(*terminal, title, script), extra_env);
}

}  // namespace velmora::platform
