#pragma once
// The process listing and ending processes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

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

}  // namespace velmora::platform
