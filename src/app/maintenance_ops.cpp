#include "app/maintenance_ops.h"

#include <thread>

#include "app/process_cache.h"
#include "app/shell_port.h"

namespace velmora {
namespace {

Result<Profile> lookup_profile(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  return store->profiles[*pos];
}

}  // namespace

Result<DataSize> profile_data_size(AppCtx& ctx, const Uuid& id) {
  auto profile = lookup_profile(ctx, id);
  if (!profile) return fail(profile.error());
  return measure_data_dir(fs::path(profile->data_dir));
}

Result<PurgeResult> purge_profile_cache(AppCtx& ctx, const Uuid& id) {
  auto profile = lookup_profile(ctx, id);
  if (!profile) return fail(profile.error());
  if (is_profile_running(*profile)) {
    return fail(AppError::message(profile->name + " is running. Stop it first to purge its caches."));
  }
  auto freed = purge_caches(fs::path(profile->data_dir));
  if (!freed) return fail(freed.error());
  record_history(ctx, HistoryKind::CachePurged, profile->name, "freed " + format_size(*freed));
  return PurgeResult{*freed, profile->name};
}

BatchPurgeResult purge_all_caches(AppCtx& ctx) {
  std::vector<Profile> profiles;
  {
    auto store = lock_recovering(ctx.profile_store);
    profiles = store->profiles;
  }
  const auto running = running_data_dirs();
  BatchPurgeResult result;
  for (const Profile& p : profiles) {
    if (running.contains(p.data_dir)) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    auto freed = purge_caches(fs::path(p.data_dir));
    if (!freed) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    result.bytes_freed += *freed;
    if (*freed > 0) result.purged.push_back(p.name);
  }
  record_history(ctx, HistoryKind::CachePurged, std::nullopt,
                 "batch purged " + std::to_string(result.purged.size()) + " profile(s), freed " +
                     format_size(result.bytes_freed));
  return result;
}

void auto_purge_after_stop(AppCtx& ctx, ShellPort& shell, std::string name, fs::path data_dir) noexcept {
  try {
    // Gives the stopped processes time to release their files.
    std::this_thread::sleep_for(kAutoPurgeDelay);
    auto freed = purge_caches(data_dir);
    if (!freed || *freed == 0) return;
    record_history(ctx, HistoryKind::CachePurged, name, "auto-purged " + format_size(*freed) + " after stop");
    shell.emit_event("cache-purged", json(*freed));
  } catch (...) {
    // A background purge has no one to report to; the stop already answered.
  }
}

}  // namespace velmora
