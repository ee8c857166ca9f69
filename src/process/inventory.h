#pragma once
// Process listing with its 250 ms cache, and attribution of processes to profiles.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "store/model.h"

namespace velmora {

using platform::ProcessRecord;

struct RunningInstance {
  std::uint32_t pid;
  std::string data_dir;
};
[[nodiscard]] json running_instance_to_json(const RunningInstance& r);

[[nodiscard]] std::vector<ProcessRecord> list_processes();    // always asks the OS
[[nodiscard]] std::vector<ProcessRecord> cached_processes();  // reuses a listing < 250 ms old
void invalidate_process_cache();

[[nodiscard]] std::optional<std::string> user_data_dir_of(std::string_view command_line);
[[nodiscard]] std::unordered_set<std::string> running_data_dirs();
[[nodiscard]] bool is_profile_running(const Profile& p);
// "claude"/"codex" on Linux ("claude.exe"/"codex.exe" on Windows); none for CLI kinds.
[[nodiscard]] std::optional<std::string> app_signature(AppKind k);
[[nodiscard]] std::vector<ProcessRecord> match_profile_processes(const std::vector<ProcessRecord>& listing, std::string_view data_dir, AppKind kind);
[[nodiscard]] std::vector<RunningInstance> list_running_instances();

}  // namespace velmora
