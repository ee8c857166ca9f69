#include "app/profile_ops.h"

#include <iostream>
#include <system_error>

#include "app/folder_bindings.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "platform/stop_points.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"
#include "store/import_copy.h"
#include "store/launcher_removal.h"
#include "store/profile_names.h"
#include "store/profile_order.h"

namespace velmora {

Result<std::vector<Profile>> list_profiles(AppCtx& ctx) {
  std::vector<Profile> out;
  ListedState seen;
  seen.known = true;
  {
    auto store = lock_recovering(ctx.profile_store);
    // Read again only when another process changed the file.
    if (auto st = refresh_profiles(*store); !st) return fail(st.error());
    const auto running = running_data_dirs();
    for (auto& p : store->profiles) {
      p.running = running.contains(p.data_dir);
      if (p.running) seen.running.insert(p.data_dir);
    }
    out = store->profiles;
    seen.list_stamp = store->loaded_stamp;
  }
  *lock_recovering(ctx.listed) = std::move(seen);
  return out;
}

namespace {

void remove_quietly(const fs::path& dir) {
  if (platform::file_type(dir) == platform::FileType::Missing) return;
  if (auto gone = platform::remove_tree_measured(dir); !gone.removed)
    std::cerr << "[velmora] could not remove " << path_text(dir) << ": " << gone.error << "\n" << std::flush;
}

}  // namespace

Result<Profile> create_profile(AppCtx& ctx, const CreateProfileArgs& args,
                               const std::function<void(std::uint64_t, std::uint64_t)>& import_progress) {
  auto name = normalize_profile_name(args.name);
  if (!name) return fail(name.error());
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  // Checked before anything is copied, and again when the profile is committed.
  if (name_taken(*snapshot, args.app_kind, *name, nullptr)) return fail(AppError::duplicate_name(*name));

  const fs::path kind_root = snapshot->roots.profiles_root / kind_folder(args.app_kind);
  if (auto st = platform::create_private_directories(kind_root); !st) return fail(st.error().about(path_text(kind_root)));
  auto id = try_new_profile_id();
  if (!id) return fail(id.error());
  const fs::path data_dir = kind_root / to_string(*id);

  // The folder (and any import) is made under a temporary name and renamed into place only
  // when complete, with no lock held while it is copied: an interrupted copy leaves nothing
  // that looks like a profile, and the start-up sweep removes it.
  const fs::path staging = work_in_progress_path(kind_root, kImportingPrefix, to_string(*id));
  // A cancel meant for an earlier import must not stop this one.
  if (args.import_default_data) ctx.import_cancel = false;
  if (auto st = platform::create_private_directories(staging); !st) return fail(st.error().about(path_text(staging)));
  if (args.import_default_data) {
    const fs::path& official = snapshot->official_data_dirs[index_of(args.app_kind)];
    std::error_code ec;
    if (fs::exists(fs::status(official, ec))) {
      if (auto st = copy_default_data(official, staging, import_progress, &ctx.import_cancel); !st) {
        remove_quietly(staging);
        return fail(st.error());
      }
    }
  }

  Profile profile;
  profile.id = *id;
  profile.app_kind = args.app_kind;
  profile.name = *name;
  profile.color = args.color;
  profile.data_dir = path_text(data_dir);
  profile.created_at = now_utc();
  bool placed = false;
  platform::stop_point("import-copied");
  auto committed = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    if (name_taken(store, args.app_kind, *name, nullptr)) return fail(AppError::duplicate_name(*name));
    if (auto st = platform::move_no_replace(staging, data_dir); !st) return fail(st.error().about(path_text(data_dir)));
    placed = true;
    store.profiles.push_back(profile);
    return {};
  });
  if (!committed) {
    remove_quietly(placed ? data_dir : staging);
    return fail(committed.error());
  }

  std::string message = "created " + std::string(display_name(args.app_kind)) + " profile";
  if (args.import_default_data) message += " (imported default data)";
  record_history(ctx, HistoryKind::Created, profile.name, std::move(message));
  return profile;
}

Result<Profile> rename_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, std::string_view name) {
  auto new_name = normalize_profile_name(name);
  if (!new_name) return fail(new_name.error());
  Profile updated;
  std::string old_name;
  std::optional<std::string> old_launcher;
  fs::path wrappers_root;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    auto pos = find_profile(store, id);
    if (!pos) return fail(AppError::profile_not_found());
    if (name_taken(store, store.profiles[*pos].app_kind, *new_name, &id)) return fail(AppError::duplicate_name(*new_name));
    Profile& p = store.profiles[*pos];
    old_name = p.name;
    // The launcher carries the old name; it goes once the new name is saved, and a new one
    // is written at the next launch.
    old_launcher = std::exchange(p.generated_app_path, std::nullopt);
    wrappers_root = store.roots.wrappers_root;
    p.name = *new_name;
    updated = p;
    return {};
  });
  if (!st) return fail(st.error());
  if (old_launcher) remove_launcher(*old_launcher, wrappers_root, updated.app_kind);
  record_history(ctx, HistoryKind::Renamed, updated.name, "renamed from " + old_name);
  shell.refresh_tray_menu();
  return updated;
}

Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color) {
  Profile updated;
  auto st = edit_profiles(
      ctx,
      [&](ProfileStore& store) -> Status {
        auto pos = find_profile(store, id);
        if (!pos) return fail(AppError::profile_not_found());
        store.profiles[*pos].color = color;
        updated = store.profiles[*pos];
        return {};
      },
      false);
  if (!st) return fail(st.error());
  record_history(ctx, HistoryKind::ColorChanged, updated.name, "color set to " + std::string(capitalised_name(color)));
  return updated;
}

Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data) {
  Profile removed;
  std::optional<fs::path> wipe_dir;
  fs::path aside;
  fs::path wrappers_root;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    auto pos = find_profile(store, id);
    if (!pos) return fail(AppError::profile_not_found());
    // dataDir is text from a file that may be edited by hand: a wipe is refused, before
    // anything changes, unless it names a folder of Velmora's own.
    if (wipe_data) {
      auto dir = deletable_data_dir(store.profiles[*pos].data_dir, store.roots.profiles_root);
      if (!dir) return fail(dir.error());
      wipe_dir = std::move(*dir);
      aside = work_in_progress_path(store.roots.profiles_root, kDeletingPrefix, to_string(id));
    }
    wrappers_root = store.roots.wrappers_root;
    removed = std::move(store.profiles[*pos]);
    store.profiles.erase(store.profiles.begin() + static_cast<std::ptrdiff_t>(*pos));
    return {};
  });
  if (!st) return st;

  // The list is saved first: a wipe that is cut short then leaves a hidden folder that the
  // next start removes, never a listed profile with half its data.
  if (wipe_dir && platform::file_type(*wipe_dir) == platform::FileType::Directory) {
    // Never follows a link; failures are reported, as the profile is gone either way.
    const bool moved = static_cast<bool>(platform::move_no_replace(*wipe_dir, aside));
    platform::stop_point("wipe-moved-aside");
    remove_quietly(moved ? aside : *wipe_dir);
  }
  if (removed.generated_app_path) remove_launcher(*removed.generated_app_path, wrappers_root, removed.app_kind);
  forget_profile_bindings(ctx, id);
  record_history(ctx, HistoryKind::Deleted, removed.name, wipe_data ? "deleted (data wiped)" : "deleted");
  shell.refresh_tray_menu();
  return {};
}

void cancel_import(AppCtx& ctx) { ctx.import_cancel = true; }

Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  auto st = edit_profiles(
      ctx,
      [&](ProfileStore& store) -> Status {
        store.profiles = reordered(store.profiles, kind, ordered_ids);
        return {};
      },
      false);
  if (!st) return st;
  shell.refresh_tray_menu();
  return {};
}

}  // namespace velmora
