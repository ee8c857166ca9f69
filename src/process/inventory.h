#pragma once
// Attribution of processes to profiles: which data directory a process runs against, and
// which processes make up a profile's instance. Works on a listing it is given.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/json_fwd.h"
#include "model/kinds.h"
#include "model/profile.h"
#include "platform/processes.h"

namespace velmora {

using platform::ProcessRecord;

struct RunningInstance {
  std::uint32_t pid;
  std::string data_dir;
};
[[nodiscard]] json running_instance_to_json(const RunningInstance& r);

[[nodiscard]] std::optional<std::string> user_data_dir_of(std::string_view command_line);

// What a listing must read for the command-line kinds: the environment of programs named
// like a CLI kind's command or "node" (the npm packages start their entry script under it),
// and of those only the kinds' isolation variables.
[[nodiscard]] const platform::EnvironmentQuery& cli_environment_query();

// Which command-line profile a process belongs to. The CLIs are isolated by a variable, not
// a switch: a process is a profile's when its environment sets the kind's variable to the
// profile's home folder, or when its program lies inside that home folder (the daemons
// Codex installs under codex-home/packages). Paths compare lexically normalised. Desktop
// profiles, and folders too broad to name an instance, are left out.
class CliOwners {
 public:
  explicit CliOwners(const std::vector<Profile>& profiles);
  // The data directory (as the profile stores it) of the profile `r` belongs to, if any.
  [[nodiscard]] const std::string* owner_of(const ProcessRecord& r) const;
  [[nodiscard]] bool empty() const { return by_home_.empty() && by_dir_.empty(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;
  Index by_home_;  // variable + '=' + home folder -> data directory
  Index by_dir_;   // home folder -> data directory
};

// The program of a record as the user would recognise it: the executable, else argv[0],
// else the command line's first word.
[[nodiscard]] std::string program_of(const ProcessRecord& r);

// Every data directory some process of the listing runs against: the switch values, and the
// command-line profiles of `profiles` that a process belongs to.
[[nodiscard]] std::unordered_set<std::string> running_data_dirs(const std::vector<ProcessRecord>& listing,
                                                                const std::vector<Profile>& profiles = {});
// "claude"/"codex" on Linux ("claude.exe"/"codex.exe" on Windows); none for CLI kinds.
[[nodiscard]] std::optional<std::string> app_signature(AppKind k);
// Desktop kinds by switch and signature; command-line kinds as CliOwners attributes them.
// This process itself is never part of an instance.
[[nodiscard]] std::vector<ProcessRecord> match_profile_processes(const std::vector<ProcessRecord>& listing, std::string_view data_dir,
                                                                 AppKind kind);
// Every process carrying the switch (with its value), and every process of one of the
// command-line profiles of `profiles` (with the profile's data directory), in listing order.
[[nodiscard]] std::vector<RunningInstance> running_instances(const std::vector<ProcessRecord>& listing,
                                                             const std::vector<Profile>& profiles = {});

}  // namespace velmora
