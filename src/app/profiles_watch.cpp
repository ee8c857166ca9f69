#include "app/profiles_watch.h"

#include "app/process_cache.h"
#include "platform/files.h"

namespace velmora {

bool listed_profiles_outdated(AppCtx& ctx) {
  fs::path list;
  {
    auto store = lock_recovering(ctx.profile_store);
    list = store->roots.profiles_config;
  }
  const auto stamp = platform::file_stamp(list);
  const auto running = running_data_dirs();
  auto listed = lock_recovering(ctx.listed);
  return listed->known && (listed->list_stamp != stamp || listed->running != running);
}

}  // namespace velmora
