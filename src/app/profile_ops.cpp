#include "app/profile_ops.h"

#include <array>
#include <iostream>
#include <system_error>

#include "app/folder_bindings.h"
#include "app/import_progress.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "app/wrapper_ops.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "platform/stop_points.h"
#include "process/launch.h"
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
    const auto running = running_data_dirs(store->profiles);
    std::array<std::optional<std::string>, kKindCount> overrides;
    for (AppKind k : kAllKinds)
      if (is_cli(k)) overrides[index_of(k)] = login_override_var(k);
    for (auto& p : store->profiles) {
      p.running = running.contains(p.data_dir);
      p.login_override = overrides[index_of(p.app_kind)];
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
    // A console tool reads its home folder (the variable's), not the top of the data folder;
    // the account file it keeps beside its own folder by default moves into that home.
    const fs::path target = is_cli(args.app_kind) ? home_path(args.app_kind, staging).value_or(staging) : staging;
    std::error_code ec;
    Status copied;
    if (fs::exists(fs::status(official, ec))) copied = copy_default_data(official, target, import_progress, &ctx.import_cancel);
    if (const auto& account = facts(args.app_kind).account_file; copied && account) {
      copied = copy_account_file(snapshot->home / std::string(*account), target / std::string(*account), &ctx.import_cancel);
    }
    if (!copied) {
      remove_quietly(staging);
      return fail(copied.error());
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
  fs::path marker;
  platform::stop_point("import-copied");
  auto committed = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    if (name_taken(store, args.app_kind, *name, nullptr)) return fail(AppError::duplicate_name(*name));
    // Placed before the list that names it is saved: should this process end in between,
    // the marker tells the next start that the folder is no profile's and goes.
    auto marked = mark_pending_folder(store.roots.profiles_root, to_string(*id), data_dir);
    if (!marked) return fail(marked.error());
    marker = *marked;
    if (auto st = platform::move_no_replace(staging, data_dir); !st) return fail(st.error().about(path_text(data_dir)));
    placed = true;
    platform::stop_point("import-placed");
    store.profiles.push_back(profile);
    return {};
  });
  if (!committed) {
    remove_quietly(placed ? data_dir : staging);
    if (!marker.empty()) remove_marker(marker);
    return fail(committed.error());
  }
  platform::stop_point("import-listed");
  remove_marker(marker);

  std::string message = "created " + std::string(display_name(args.app_kind)) + " profile";
  if (args.import_default_data) message += " (imported default data)";
  record_history(ctx, HistoryKind::Created, profile.name, std::move(message), args.import_default_data ? "created-imported" : "created",
                 {std::string(display_name(args.app_kind))});
  return profile;
}

Result<Profile> create_profile(AppCtx& ctx, ShellPort& shell, const CreateProfileArgs& args) {
  if (args.import_default_data) shell.emit_event("profile-import-busy", true);
  ImportProgressEvents progress(shell);
  Result<Profile> created = fail(AppError::of<Err::TaskFailed>("create_profile", "task failed"));
  try {
    created = create_profile(ctx, args, [&](std::uint64_t copied, std::uint64_t total) { progress.report(copied, total); });
  } catch (const std::exception& e) {
    created = fail(AppError::of<Err::TaskFailed>("create_profile", e.what()));
  } catch (...) {
    created = fail(AppError::of<Err::TaskFailed>("create_profile", "task failed"));
  }
  if (args.import_default_data) shell.emit_event("profile-import-busy", false);
  if (created) shell.refresh_tray_menu();
  return created;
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
    // The launcher carries the old name; it goes once the new name is saved, and one under
    // the new name takes its place.
    old_launcher = std::exchange(p.generated_app_path, std::nullopt);
    if (old_launcher && launcher_recorded(store.profiles, *old_launcher)) old_launcher.reset();
    wrappers_root = store.roots.wrappers_root;
    p.name = *new_name;
    updated = p;
    return {};
  });
  if (!st) return fail(st.error());
  record_history(ctx, HistoryKind::Renamed, updated.name, "renamed from " + old_name, "renamed", {old_name});
  if (old_launcher) {
    remove_launcher(*old_launcher, wrappers_root, updated.app_kind);
    // Without the installation (or with a data folder the guard refuses) the profile stays
    // without a launcher until the next launch writes one; the reply's null says so.
    if (auto written = generate_wrapper(ctx, id)) updated.generated_app_path = *written;
  }
  shell.refresh_tray_menu();
  return updated;
}

Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color) {
  auto updated = edit_profile(ctx, id,
                              [&](Profile& p) -> Status {
                                p.color = color;
                                return {};
                              },
                              {.refresh_commands = false});
  if (!updated) return fail(updated.error());
  record_history(ctx, HistoryKind::ColorChanged, updated->name, "color set to " + std::string(capitalised_name(color)), "color-set",
                 {std::string(wire_name(color))});
  return updated;
}

Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data) {
  // A wipe never leaves processes running from a deleted folder: they are stopped first (a
  // CLI's daemons included), and a survivor or another process in the folder refuses the
  // delete before anything changes.
  if (wipe_data) {
    auto snapshot = profiles_snapshot(ctx);
    if (!snapshot) return fail(snapshot.error());
    const auto at = find_profile(*snapshot, id);
    if (!at) return fail(AppError::profile_not_found());
    const Profile& listed = snapshot->profiles[*at];
    auto dir = deletable_data_dir(listed.data_dir, snapshot->roots.profiles_root);
    if (!dir) return fail(dir.error());
    if (auto stopped = stop_before_data_change(listed); !stopped) return stopped;
    if (auto free = refuse_data_in_use(listed, *dir); !free) return free;
  }
  Profile removed;
  std::optional<fs::path> wipe_dir;
  fs::path aside;
  fs::path wrappers_root;
  fs::path marker;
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
      // Written before the list without the profile is saved: should this process end
      // after the save, the next start finishes the wipe.
      auto marked = mark_pending_folder(store.roots.profiles_root, to_string(id), *wipe_dir);
      if (!marked) return fail(marked.error());
      marker = *marked;
    }
    wrappers_root = store.roots.wrappers_root;
    removed = std::move(store.profiles[*pos]);
    store.profiles.erase(store.profiles.begin() + static_cast<std::ptrdiff_t>(*pos));
    if (removed.generated_app_path && launcher_recorded(store.profiles, *removed.generated_app_path)) removed.generated_app_path.reset();
    return {};
  });
  if (!st) {
    if (!marker.empty()) remove_marker(marker);
    return st;
  }

  // The list is saved first: a wipe that is cut short then leaves a hidden folder or a
  // marker that the next start finishes, never a listed profile with half its data.
  platform::stop_point("wipe-listed");
  if (wipe_dir && platform::file_type(*wipe_dir) == platform::FileType::Directory) {
    // Never follows a link; failures are reported, as the profile is gone either way.
    const bool moved = static_cast<bool>(platform::move_no_replace(*wipe_dir, aside));
    platform::stop_point("wipe-moved-aside");
    remove_quietly(moved ? aside : *wipe_dir);
  }
  // A folder that could not be removed stays marked, so the next start tries again.
  if (!marker.empty() && platform::file_type(*wipe_dir) == platform::FileType::Missing) remove_marker(marker);
  if (removed.generated_app_path) remove_launcher(*removed.generated_app_path, wrappers_root, removed.app_kind);
  forget_profile_bindings(ctx, id);
  record_history(ctx, HistoryKind::Deleted, removed.name, wipe_data ? "deleted (data wiped)" : "deleted",
                 wipe_data ? "deleted-wiped" : "deleted");
  shell.refresh_tray_menu();
  return {};
}

void cancel_import(AppCtx& ctx) { ctx.import_cancel = true; }

Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  auto st = edit_profiles(ctx,
                          [&](ProfileStore& store) -> Status {
                            store.profiles = reordered(store.profiles, kind, ordered_ids);
                            return {};
                          },
                          {.refresh_commands = false});
  if (!st) return st;
  shell.refresh_tray_menu();
  return {};
}

}  // namespace velmora
