#pragma once
// Starting programs: captured runs, detached starts, attached children and the exec
// stand-in. The PATH search is in program_search.h, terminal windows in terminal.h.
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

// A run that started and ended: its exit and what it printed. A program that cannot be
// started is the run's error instead.
struct Captured {
  int exit_code = -1;      // exit status, or 128+signal
  std::string out;         // raw bytes of standard output
  std::string err;         // raw bytes of standard error (only when asked)
  bool timed_out = false;  // ended by the time limit (exit_code is then 128+SIGKILL)
};
// Runs and waits; stdin empty; stdout captured; stderr captured or discarded. With a time
// limit, a program that has not finished (or whose children still hold its output) when it
// runs out is ended with its children. Fails only when the program cannot be started.
[[nodiscard]] Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr = false,
                                           std::optional<std::chrono::milliseconds> limit = std::nullopt);

using EnvVars = std::vector<std::pair<std::string, std::string>>;
// Starts detached (own session, streams to /dev/null), never waited for.
[[nodiscard]] Status spawn_detached(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env = {});

// Starts an attached child and returns its pid; for tests and benchmarks that must end
// exactly the processes they started (terminate_tree + reap_child).
[[nodiscard]] Result<std::uint32_t> spawn_child(const fs::path& program, const std::vector<std::string>& args,
                                                const EnvVars& extra_env = {});
// Waits for a child started by spawn_child to end and returns its exit status.
int reap_child(std::uint32_t pid);

// Replaces this process by `program` (searched on PATH when it has no slash) with `args`
// and the current environment plus `extra_env`; the working folder and the standard
// streams stay, so the program's exit status becomes ours. Returns only on failure.
[[nodiscard]] Status exec_replace(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env = {});
// The running program's file, when the system can tell it.
[[nodiscard]] std::optional<fs::path> current_executable();

}  // namespace velmora::platform
