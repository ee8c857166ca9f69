/*
 * Keeps the in-memory profile list and preferences in step with their files. Reads take only the
 * mutex, refresh and hand back a copy. Edits take the file lock before the mutex, refresh, run the
 * caller's change and save, and put the earlier value back when the change or the save fails.
 */
#include "app/profile_edit.h"

#include "app/profile_command_ops.h"
#include "store/owned_files.h"
#include "store/preferences_file.h"
#include "store/profiles_file.h"

namespace velmora {

Result<ProfileStore> profiles_snapshot(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = refresh_profiles(*store); !st) return fail(st.error());
  return *store;
}

Result<Profile> profile_snapshot(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = refresh_profiles(*store); !st) return fail(st.error());
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  return store->profiles[*pos];
}

Status edit_profiles(AppCtx& ctx, const std::function<Status(ProfileStore&)>& change, bool refresh_commands) {
  // The file lock first, with no mutex held: a wait for another process never blocks the
  // threads that only read the list.
  fs::path file;
  {
    // Held just long enough to copy the path; the mutex is taken again once the file lock is held.
    auto store = lock_recovering(ctx.profile_store);
    file = store->roots.profiles_config;
  }
  auto file_lock = lock_owned_file(file);
  if (!file_lock) return fail(file_lock.error());
  auto store = lock_recovering(ctx.profile_store);
  // Must run before the copy below, so that a rollback returns to the list as refreshed and not to
  // an older one.
  if (auto st = refresh_profiles(*store); !st) return fail(st.error());
  std::vector<Profile> before = store->profiles;
  if (auto st = change(*store); !st) {
    // The rollback covers the `profiles` vector alone, so a change must keep its edits to that
    // vector.
    store->profiles = std::move(before);
    return st;
  }
  if (auto st = save_profiles(*store); !st) {
    store->profiles = std::move(before);
    return st;
  }
  // Reached only after a successful save, so the commands are not built from a list that was
  // rolled back.
  if (refresh_commands) refresh_profile_commands(ctx, *store);
  return {};
}

Result<Preferences> edit_preferences(AppCtx& ctx, const std::function<Status(Preferences&)>& change) {
  auto file_lock = lock_owned_file(ctx.preferences_path);
  if (!file_lock) return fail(file_lock.error());
  auto prefs = lock_recovering(ctx.preferences);
  refresh_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp);
  const Preferences before = *prefs;
  if (auto st = change(*prefs); !st) {
    *prefs = before;
    return fail(st.error());
  }
  if (auto st = save_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp); !st) {
    *prefs = before;
    return fail(st.error());
  }
  return *prefs;
}

}  // namespace velmora
