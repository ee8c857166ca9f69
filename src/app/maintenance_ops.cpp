#include "app/maintenance_ops.h"

#include <thread>

#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "model/path_guard.h"
#include "model/text_path.h"

namespace velmora {
namespace {

// A profile with the folders its data folder is checked against.
struct Located {
  Profile profile;
  fs::path profiles_root;
  fs::path home;
};

// The profile as the list stands now: another process may have renamed or moved it.
Result<Located> lookup_profile(AppCtx& ctx, const Uuid& id) {
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  return Located{std::move(found->profile), found->store.roots.profiles_root, found->store.home};
}

// Purging deletes, so its folder must be one of Velmora's own; a data folder too broad to
// name an instance is refused by name first, with the reason.
Result<fs::path> purgeable_dir(const Profile& p, const fs::path& profiles_root, const fs::path& home) {
  if (auto dir = checked_data_dir(p.name, p.data_dir, home); !dir) return fail(dir.error());
  return deletable_data_dir(p.data_dir, profiles_root);
}

}  // namespace

Result<DataSize> profile_data_size(AppCtx& ctx, const Uuid& id) {
  auto found = lookup_profile(ctx, id);
  if (!found) return fail(found.error());
  // Measuring the home folder or the root would walk the whole disk.
  auto dir = checked_data_dir(found->profile.name, found->profile.data_dir, found->home);
  if (!dir) return fail(dir.error());
  return measure_data_dir(*dir, facts(found->profile.app_kind).rebuilt_items);
}

Status create_data_dir(AppCtx& ctx, const Uuid& id) {
  auto found = lookup_profile(ctx, id);
  if (!found) return fail(found.error());
  // The same guard as measuring: never the home folder, the root or a relative path.
  auto dir = checked_data_dir(found->profile.name, found->profile.data_dir, found->home);
  if (!dir) return fail(dir.error());
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail(AppError::io_code(ec).about(dir->string()));
  return {};
}

Result<PurgeResult> purge_profile_cache(AppCtx& ctx, const Uuid& id) {
  auto found = lookup_profile(ctx, id);
  if (!found) return fail(found.error());
  const Profile* profile = &found->profile;
  auto dir = purgeable_dir(*profile, found->profiles_root, found->home);
  if (!dir) return fail(dir.error());
  // Caches are deleted under no running instance: it is stopped first, and a survivor or
  // another process in the folder refuses the purge.
  if (auto stopped = stop_before_data_change(*profile); !stopped) return fail(stopped.error());
  if (auto free = refuse_data_in_use(*profile, *dir); !free) return fail(free.error());
  auto freed = purge_caches(*dir, facts(profile->app_kind).rebuilt_items);
  if (!freed) return fail(freed.error());
  record_history(ctx, HistoryKind::CachePurged, profile->name, "freed " + format_size(*freed), "cache-purged", {format_size(*freed)});
  return PurgeResult{*freed, profile->name};
}

Result<BatchPurgeResult> purge_all_caches(AppCtx& ctx) {
  std::vector<Profile> profiles;
  fs::path profiles_root, home;
  // The list as it stands now: another process may have added, moved or removed profiles.
  {
    auto store = profiles_snapshot(ctx);
    if (!store) return fail(store.error());
    profiles = std::move(store->profiles);
    profiles_root = store->roots.profiles_root;
    home = store->home;
  }
  const auto running = running_data_dirs(profiles);
  BatchPurgeResult result;
  for (const Profile& p : profiles) {
    if (running.contains(p.data_dir)) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    // A folder that is not Velmora's to delete in counts as a failed purge.
    auto dir = purgeable_dir(p, profiles_root, home);
    if (!dir) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    auto freed = purge_caches(*dir, facts(p.app_kind).rebuilt_items);
    if (!freed) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    result.bytes_freed += *freed;
    if (*freed > 0) result.purged.push_back(p.name);
  }
  record_history(ctx, HistoryKind::CachePurged, std::nullopt,
                 "batch purged " + std::to_string(result.purged.size()) + " profile(s), freed " + format_size(result.bytes_freed),
                 "caches-purged", {std::to_string(result.purged.size()), format_size(result.bytes_freed)});
  return result;
}

void auto_purge_after_stop(AppCtx& ctx, ShellPort& shell, std::string name, fs::path data_dir) noexcept {
  try {
    // Gives the stopped processes time to release their files.
    std::this_thread::sleep_for(kAutoPurgeDelay);
    // The purge deletes: only in a folder of Velmora's own (silently, like every failure here).
    const fs::path profiles_root = lock_recovering(ctx.profile_store)->roots.profiles_root;
    auto dir = deletable_data_dir(path_text(data_dir), profiles_root);
    if (!dir) return;
    auto freed = purge_caches(*dir);
    if (!freed || *freed == 0) return;
    record_history(ctx, HistoryKind::CachePurged, name, "auto-purged " + format_size(*freed) + " after stop", "cache-auto-purged",
                   {format_size(*freed)});
    shell.emit_event("cache-purged", json(*freed));
  } catch (...) {
    // A background purge has no one to report to; the stop already answered.
  }
}

}  // namespace velmora
