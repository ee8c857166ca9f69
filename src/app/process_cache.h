#pragma once
// The process listing shared by the running checks: one listing serves every caller for
// 250 ms, so a list refresh, the tray and a poll arriving together read /proc once.
#include <string>
#include <unordered_set>
#include <vector>

#include "model/profile.h"
#include "process/inventory.h"

namespace velmora {

// Reuses a listing < 250 ms old; the command-line kinds' variables are read as
// cli_environment_query() says.
[[nodiscard]] std::vector<ProcessRecord> cached_processes();
void invalidate_process_cache();

// The data directories in use; command-line profiles are found only among `profiles`.
[[nodiscard]] std::unordered_set<std::string> running_data_dirs(const std::vector<Profile>& profiles = {});
[[nodiscard]] bool is_profile_running(const Profile& p);
[[nodiscard]] std::vector<RunningInstance> list_running_instances(const std::vector<Profile>& profiles = {});
// Stops the instance and forgets the listing before and after, so the next check sees the
// processes gone.
[[nodiscard]] std::uint32_t stop_instances(const Profile& p);

// "<Name> is still running (process <pid>, <program>). Stop it first." (Busy)
[[nodiscard]] AppError still_running(const Profile& p, std::uint32_t pid, std::string_view program);
// Before the profile's data is moved, replaced or deleted: stops its processes (a CLI's
// daemons included), and refuses naming one that survived the stop.
[[nodiscard]] Status stop_before_data_change(const Profile& p);
// Refuses naming the first other process that holds a file or works in `data_dir`: a
// rename on Linux ignores open files, so it would go on writing into the moved data, and
// a deleted folder would stay in use. Nothing of Velmora's attribution sees such a process.
[[nodiscard]] Status refuse_data_in_use(const Profile& p, const fs::path& data_dir);

}  // namespace velmora
