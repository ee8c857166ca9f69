#pragma once
// The only door to the operating system. Linux implementation in linux/, Windows in windows/.
// Logic code calls these; nothing outside src/platform includes OS headers.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

// ---- user folders and environment -------------------------------------------------
[[nodiscard]] std::optional<fs::path> home_dir();     // Linux: $HOME, else passwd entry
[[nodiscard]] std::optional<fs::path> roaming_dir();  // Linux: $XDG_CONFIG_HOME (absolute) else home/.config
// Where launchers live, derived from the home folder (Linux: XDG data home/applications/velmora).
[[nodiscard]] fs::path wrappers_root(const fs::path& home);
// The former product's launcher folder, removed at start-up.
[[nodiscard]] fs::path legacy_wrappers_dir(const fs::path& home);
// Unset or not valid UTF-8 counts as unset.
[[nodiscard]] std::optional<std::string> env_var(const std::string& name);
[[nodiscard]] std::string platform_name();  // "linux" / "windows"
// Sets (or, with nullopt, removes) a variable of this process; used by tests and tools.
void set_env_var(const std::string& name, const std::optional<std::string>& value);

// ---- files --------------------------------------------------------------------------
// Metadata without following links.
enum class FileType { Missing, File, Directory, Symlink, Other };
[[nodiscard]] FileType file_type(const fs::path& p);
[[nodiscard]] bool is_regular_file(const fs::path& p);  // follows links, like a probe for an executable
// fsync a file or a folder by path; used by the atomic writer.
[[nodiscard]] Status sync_path(const fs::path& p);
// Creates or truncates `p` and writes all of `bytes`; with `flush_to_disk` the data reaches
// the storage device before this returns. The descriptor never leaks into child programs.
[[nodiscard]] Status write_file(const fs::path& p, std::string_view bytes, bool flush_to_disk);

// ---- randomness ---------------------------------------------------------------------
// Fills `out` from the OS's secure random source (getrandom, else /dev/urandom).
[[nodiscard]] Status secure_random(void* out, std::size_t len);

// ---- programs -----------------------------------------------------------------------
struct CaptureResult {
  bool started = false;
  std::string start_error;  // when !started
  int exit_code = -1;       // exit status, or 128+signal
  std::string out;          // raw bytes of standard output
  std::string err;          // raw bytes of standard error (only when asked)
};
// Runs and waits; stdin empty; stdout captured; stderr captured or discarded.
[[nodiscard]] CaptureResult run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr = false);

using EnvVars = std::vector<std::pair<std::string, std::string>>;
// Starts detached (own session, streams to /dev/null), never waited for.
[[nodiscard]] Status spawn_detached(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env = {});

// Starts an attached child and returns its pid; for tests and benchmarks that must end
// exactly the processes they started (terminate_tree + reap_child).
[[nodiscard]] Result<std::uint32_t> spawn_child(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env = {});
// Waits for a child started by spawn_child to end and returns its exit status.
int reap_child(std::uint32_t pid);

// Search PATH for an executable regular file ("where" on Windows); first hit only.
[[nodiscard]] std::optional<fs::path> find_on_path(const std::string& command);
// Fallback probe when PATH has nothing (Linux: ~/.local/bin/NAME, ~/.npm-global/bin/NAME).
[[nodiscard]] std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command);
// Candidate install locations of a desktop application, in probing order.
// `exe_name` is "claude"/"codex"; `folder_names` the two spellings of its folder.
[[nodiscard]] std::vector<fs::path> desktop_candidates(const std::string& exe_name);

// A command text in a new terminal window that stays open. `title` is shown literally;
// `extra_env` goes into the child's environment, never into the command text.
[[nodiscard]] Status open_in_terminal(const std::string& command_text, const std::string& title = "Velmora", const EnvVars& extra_env = {});

// ---- processes ----------------------------------------------------------------------
struct ProcessRecord {
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;
  std::string command_line;
  friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};
// Every process with pid, parent and command line (empty listing on failure).
[[nodiscard]] std::vector<ProcessRecord> list_processes();
void request_close(std::uint32_t pid);               // polite (SIGTERM)
void terminate_tree(std::uint32_t pid);              // forced, with descendants
[[nodiscard]] bool process_alive(std::uint32_t pid);  // exists and is not a zombie

// ---- desktop ------------------------------------------------------------------------
// Opens a folder in the file manager, shows a file selected in its folder; never runs it.
void reveal_path(const std::string& path);
// Hands an http(s) address to the default browser as one argument; any other scheme is
// refused with a Message error.
[[nodiscard]] Status open_url(const std::string& url);

// ---- launchers (wrapper scripts and shortcuts) --------------------------------------
// What a profile's launcher script does: create the data folder and, when a variable is
// given, the home folder; set the variable to the home path; then run the executable,
// either as a console tool in the terminal the launcher opened or as a desktop
// application with "--user-data-dir=" and the data folder.
struct LauncherScript {
  std::string data_dir;
  std::optional<std::string> variable;  // CLAUDE_CONFIG_DIR / CODEX_HOME
  std::string home_path;                // used only with a variable
  std::string executable;
  bool desktop_app = false;
};
[[nodiscard]] std::string launcher_script_extension();  // ".sh" / ".cmd"
[[nodiscard]] std::string shortcut_extension();         // ".desktop" / ".lnk"
// The script text, every inserted value quoted so that it cannot change what runs.
[[nodiscard]] Result<std::string> launcher_script_text(const LauncherScript& script);
// Creates or replaces the script file (executable where that matters); Io on failure.
[[nodiscard]] Status write_launcher_script(const fs::path& path, const std::string& text);

// A program with its arguments, each passed as one argument.
struct CommandSpec {
  fs::path program;
  std::vector<std::string> args;
};
// How a launcher runs its script ("/bin/sh" + path on Linux).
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
// only); a launcher whose values cannot goes through a script instead.
[[nodiscard]] bool shortcut_can_hold(const std::string& value);
// Creates or replaces a shortcut file (".desktop" entry on Linux); Message error on failure.
[[nodiscard]] Status create_shortcut(const fs::path& path, const ShortcutSpec& spec);
// Starts what a shortcut describes as a new, detached instance; Io error when it cannot.
[[nodiscard]] Status open_launcher(const fs::path& path);
// Quotes one argument for the command interpreter of open_in_terminal.
[[nodiscard]] std::string quote_for_terminal(const std::string& arg);

}  // namespace velmora::platform
