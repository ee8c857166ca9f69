/*
 * Hands out copies of the profile list and runs callbacks that edit the list or the preferences.
 * Both edits follow one sequence: file lock, mutex, refresh, backup, change, save, with the backup
 * put back when the change or the save fails. The single-profile functions look up the id and
 * otherwise rely on the whole-list ones.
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

Result<ProfileSnapshot> profile_snapshot(AppCtx& ctx, const Uuid& id) {
  auto store = profiles_snapshot(ctx);
  if (!store) return fail(store.error());
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  // Copied before the next line moves the store, which takes the list holding this element with
  // it.
  Profile profile = store->profiles[*pos];
  return ProfileSnapshot{std::move(*store), std::move(profile)};
}

Result<Profile> edit_profile(AppCtx& ctx, const Uuid& id, const std::function<Status(Profile&)>& change, EditOptions options) {
  Profile saved;
  auto st = edit_profiles(
      ctx,
      [&](ProfileStore& store) -> Status {
        auto pos = find_profile(store, id);
        if (!pos) return fail(AppError::profile_not_found());
        if (auto changed = change(store.profiles[*pos]); !changed) return changed;
        // Copied while the locks are held, after the change; the caller gets it only if the save
        // succeeds too.
        saved = store.profiles[*pos];
        return {};
      },
      options);
  if (!st) return fail(st.error());
  return saved;
}

Status edit_profiles(AppCtx& ctx, const std::function<Status(ProfileStore&)>& change, EditOptions options) {
  // The file lock first, with no mutex held: a wait for another process never blocks the
  // threads that only read the list.
  fs::path file;
  {
    auto store = lock_recovering(ctx.profile_store);
    file = store->roots.profiles_config;
  }
  auto file_lock = lock_owned_file(file);
  if (!file_lock) return fail(file_lock.error());
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = refresh_profiles(*store); !st) return fail(st.error());
  // Taken after the refresh, so putting it back undoes this change alone and keeps what another
  // process saved during the wait for the file lock.
  std::vector<Profile> before = store->profiles;
  if (auto st = change(*store); !st) {
    store->profiles = std::move(before);
    return st;
  }
  if (auto st = save_profiles(*store); !st) {
    store->profiles = std::move(before);
    return st;
  }
  // Runs after the save with both locks still held, so the commands follow the list just stored;
  // it returns nothing, so it cannot fail the edit.
  if (options.refresh_commands) refresh_profile_commands(ctx, *store);
  return {};
}

Result<Preferences> edit_preferences(AppCtx& ctx, const std::function<Status(Preferences&)>& change) {
  auto file_lock = lock_owned_file(ctx.preferences_path);
  if (!file_lock) return fail(file_lock.error());
  auto prefs = lock_recovering(ctx.preferences);
  refresh_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp);
  const Preferences before = *prefs;
  // The preferences mutex is held here, so a change must not take the store lock:
  // apply_profile_commands_preference takes the store first, and the opposite order could
  // deadlock.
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
