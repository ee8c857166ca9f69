#include "app/profiles_watch.h"

#include "app/process_cache.h"
#include "platform/files.h"

namespace velmora {

bool listed_profiles_outdated(AppCtx& ctx) {
  // Only the profiles' own folders count: a browser's processes come and go with folders
  // of their own all the time. Attributed as list_profiles does, console tools included.
  std::vector<Profile> profiles;
  fs::path list;
  {
    auto store = lock_recovering(ctx.profile_store);
    list = store->roots.profiles_config;
    profiles = store->profiles;
  }
  const auto all = running_data_dirs(profiles);
  std::unordered_set<std::string> running;
  for (const auto& p : profiles)
    if (all.contains(p.data_dir)) running.insert(p.data_dir);
  const auto stamp = platform::file_stamp(list);
  auto listed = lock_recovering(ctx.listed);
  return listed->known && (listed->list_stamp != stamp || listed->running != running);
}

}  // namespace velmora
