#pragma once
// Attribution of processes to profiles: which data directory a process runs against, and
// which processes make up a profile's instance. Works on a listing it is given.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/json_fwd.h"
#include "model/kinds.h"
#include "platform/processes.h"

namespace velmora {

using platform::ProcessRecord;

struct RunningInstance {
  std::uint32_t pid;
  std::string data_dir;
};
[[nodiscard]] json running_instance_to_json(const RunningInstance& r);

[[nodiscard]] std::optional<std::string> user_data_dir_of(std::string_view command_line);
// Every data directory some process of the listing runs against.
[[nodiscard]] std::unordered_set<std::string> running_data_dirs(const std::vector<ProcessRecord>& listing);
// "claude"/"codex" on Linux ("claude.exe"/"codex.exe" on Windows); none for CLI kinds.
[[nodiscard]] std::optional<std::string> app_signature(AppKind k);
[[nodiscard]] std::vector<ProcessRecord> match_profile_processes(const std::vector<ProcessRecord>& listing, std::string_view data_dir,
                                                                 AppKind kind);
[[nodiscard]] std::vector<RunningInstance> running_instances(const std::vector<ProcessRecord>& listing);

}  // namespace velmora
