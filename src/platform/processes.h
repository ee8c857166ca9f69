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

struct ProcessRecord {
  // Listings and fixtures name the first three; only the Linux listing adds the rest.
  ProcessRecord() = default;
  ProcessRecord(std::uint32_t id, std::uint32_t parent, std::string line, std::vector<std::string> args = {}, std::string exe_path = {})
      : pid(id), parent_pid(parent), command_line(std::move(line)), argv(std::move(args)), exe(std::move(exe_path)) {}
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;
  std::string command_line;
  // Linux only: the argument vector and the executable's path (empty when unreadable),
  // so that matching can tell the program from the files it was given.
  std::vector<std::string> argv;
  std::string exe;
  friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};
// Every process with pid, parent and command line (empty listing on failure).
[[nodiscard]] std::vector<ProcessRecord> list_processes();
// The same with pid and command line only (parent, argv and program left empty): all that
// a running check reads. On Linux one file per process instead of three, which the 4 s
// poll of a shown window repeats over every process of the session.
[[nodiscard]] std::vector<ProcessRecord> list_command_lines();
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
