#pragma once
// The process listing and ending processes.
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

// Variables of a process's environment, as name and value, in the environment's order.
using EnvValues = std::vector<std::pair<std::string, std::string>>;

struct ProcessRecord {
  // Listings and fixtures name the first three; only the Linux listing adds argv and exe.
  ProcessRecord() = default;
  ProcessRecord(std::uint32_t id, std::uint32_t parent, std::string line, std::vector<std::string> args = {}, std::string exe_path = {},
                EnvValues environment = {})
      : pid(id),
        parent_pid(parent),
        command_line(std::move(line)),
        argv(std::move(args)),
        exe(std::move(exe_path)),
        env(std::move(environment)) {}
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;
  std::string command_line;
  // Linux only: the argument vector and the executable's path (empty when unreadable),
  // so that matching can tell the program from the files it was given.
  std::vector<std::string> argv;
  std::string exe;
  // Only the variables an EnvironmentQuery asked for, only those set, and only for the
  // processes it names.
  EnvValues env;
  [[nodiscard]] std::optional<std::string_view> env_value(std::string_view name) const;
  friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};

// Whose environment a listing reads, and what it keeps of it. Reading an environment costs
// a file (Linux) or a memory read (Windows) per process, so only this user's processes whose
// program is named in `program_names` are read; of their environment only `variables` stay.
struct EnvironmentQuery {
  // Program file names ("codex", "node"), compared with the last component of the executable
  // or of argv[0] ignoring ASCII case and a ".exe" ending.
  std::vector<std::string> program_names;
  std::vector<std::string> variables;  // compared exactly
  [[nodiscard]] bool names_program(std::string_view path) const;
  [[nodiscard]] bool empty() const { return program_names.empty() || variables.empty(); }
};
// The `variables` of `query` that a NUL-separated "NAME=value" block sets (the form of
// /proc/PID/environ); the first setting of a name wins, as getenv reads it. Values are
// made valid UTF-8, as command lines are.
[[nodiscard]] EnvValues kept_variables(std::string_view block, const EnvironmentQuery& query);

// Every process with pid, parent and command line (empty listing on failure), with the
// environment values `query` asks for.
[[nodiscard]] std::vector<ProcessRecord> list_processes(const EnvironmentQuery& query = {});
// The same with pid, command line, program and the queried variables only (parent and argv
// left empty): all that a running check reads. On Linux one file per process instead of
// three (plus the environment of the few the query names), which the 4 s poll of a shown
// window repeats over every process of the session.
[[nodiscard]] std::vector<ProcessRecord> list_command_lines(const EnvironmentQuery& query = {});
void request_close(std::uint32_t pid);                // polite (SIGTERM)
void terminate_tree(std::uint32_t pid);               // forced, with descendants
[[nodiscard]] bool process_alive(std::uint32_t pid);  // exists and is not a zombie
[[nodiscard]] std::uint32_t current_process_id();
// When the process started, in the system's own units (Linux: clock ticks since boot;
// Windows: its creation time): with the pid it tells a process from a later one that was given
// the same pid. Nothing when the process is gone or cannot be asked.
[[nodiscard]] std::optional<std::uint64_t> process_start_time(std::uint32_t pid);
// Waits until every process of `pids` has ended (a zombie counts as ended) or `timeout`
// has passed; true when all ended. Woken by the exits themselves (Linux: pidfds and poll);
// where the system cannot watch a process, it is checked every `fallback_poll`.
[[nodiscard]] bool wait_for_exit(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds timeout,
                                 std::chrono::milliseconds fallback_poll);

struct FolderUser {
  std::uint32_t pid = 0;
  std::string program;  // the executable's path, else argv[0]
};
// Processes of this user, this one excepted, that hold a file open under `dir` or work in
// it. A rename moves such a folder from under them on Linux; Windows refuses the move.
[[nodiscard]] std::vector<FolderUser> processes_using(const fs::path& dir);

}  // namespace velmora::platform
