#pragma once
// Starting programs: captured runs, detached starts, the PATH search and terminal windows.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

struct CaptureResult {
  bool started = false;
  std::string start_error;  // when !started
  int exit_code = -1;       // exit status, or 128+signal
  std::string out;          // raw bytes of standard output
  std::string err;          // raw bytes of standard error (only when asked)
  bool timed_out = false;   // ended by the time limit (exit_code is then 128+SIGKILL)
};
// Runs and waits; stdin empty; stdout captured; stderr captured or discarded. With a time
// limit, a program that has not finished (or whose children still hold its output) when it
// runs out is ended with its children.
[[nodiscard]] CaptureResult run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr = false,
                                        std::optional<std::chrono::milliseconds> limit = std::nullopt);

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
// The first program named `command` (with PATHEXT's extensions on Windows) in a PATH folder
// given as an absolute path other than `skip_dir`: what a file of that name in `skip_dir`
// would hide or be hidden by.
[[nodiscard]] std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir);
// Whether the folder is one of PATH's entries (compared after lexical normalisation).
[[nodiscard]] bool folder_on_path(const fs::path& dir);
// Fallback probe when PATH has nothing (Linux: ~/.local/bin/NAME, ~/.npm-global/bin/NAME).
[[nodiscard]] std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command);
// Candidate install locations of a desktop application, in probing order.
// `exe_name` is "claude"/"codex"; `folder_names` the two spellings of its folder.
[[nodiscard]] std::vector<fs::path> desktop_candidates(const std::string& exe_name);

// The terminal text that installs an npm package as a command-line tool. Linux: into npm's
// global folder when the user may write there, else into ~/.local (no root needed), and a
// plain explanation when npm is missing; Windows: `install_command` itself.
[[nodiscard]] std::string cli_install_text(std::string_view install_command, std::string_view package, std::string_view display_name);

// A command text in a new terminal window that stays open. `title` is shown literally;
// `extra_env` goes into the child's environment, never into the command text.
[[nodiscard]] Status open_in_terminal(const std::string& command_text, const std::string& title = "Velmora", const EnvVars& extra_env = {});

// Replaces this process by `program` (searched on PATH when it has no slash) with `args`
// and the current environment plus `extra_env`; the working folder and the standard
// streams stay, so the program's exit status becomes ours. Returns only on failure.
[[nodiscard]] Status exec_replace(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env = {});
// The running program's file, when the system can tell it.
[[nodiscard]] std::optional<fs::path> current_executable();

}  // namespace velmora::platform
