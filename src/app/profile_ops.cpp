#include "app/profile_ops.h"

#include <system_error>

#include "app/process_cache.h"
#include "app/profile_command_ops.h"
#include "app/shell_port.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "store/persistence.h"
#include "store/profile_rules.h"

namespace velmora {

Result<std::vector<Profile>> list_profiles(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = reload_profiles(*store); !st) return fail(st.error());
  const auto running = running_data_dirs();
  for (auto& p : store->profiles) p.running = running.contains(p.data_dir);
  return store->profiles;
}

Result<Profile> create_profile(AppCtx& ctx, const CreateProfileArgs& args, const std::function<void(std::uint64_t, std::uint64_t)>& import_progress) {
  auto store = lock_recovering(ctx.profile_store);
  auto file_lock = lock_profiles(*store);
  if (!file_lock) return fail(file_lock.error());
  auto name = normalize_profile_name(args.name);
  if (!name) return fail(name.error());
  if (name_taken(*store, args.app_kind, *name, nullptr)) return fail(AppError::duplicate_name(*name));

  std::error_code ec;
  const fs::path kind_root = store->roots.profiles_root / kind_folder(args.app_kind);
  if (auto st = platform::create_private_directories(kind_root); !st) return fail(st.error());
  auto id = try_new_profile_id();
  if (!id) return fail(id.error());
  const fs::path data_dir = kind_root / to_string(*id);
  if (auto st = platform::create_private_directories(data_dir); !st) return fail(st.error());

  if (args.import_default_data) {
    const fs::path& official = store->official_data_dirs[index_of(args.app_kind)];
    if (fs::exists(fs::status(official, ec))) {
      if (auto st = copy_default_data(official, data_dir, import_progress); !st) return fail(st.error());
    }
  }

  Profile profile;
  profile.id = *id;
  profile.app_kind = args.app_kind;
  profile.name = *name;
  profile.color = args.color;
  profile.data_dir = path_text(data_dir);
  profile.created_at = now_utc();
  store->profiles.push_back(profile);
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  refresh_profile_commands(ctx, *store);

  std::string message = "created " + std::string(display_name(args.app_kind)) + " profile";
  if (args.import_default_data) message += " (imported default data)";
  record_history(ctx, HistoryKind::Created, profile.name, std::move(message));
  return profile;
}

Result<Profile> rename_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, std::string_view name) {
  Profile updated;
  {
    auto store = lock_recovering(ctx.profile_store);
    auto file_lock = lock_profiles(*store);
    if (!file_lock) return fail(file_lock.error());
    auto pos = find_profile(*store, id);
    if (!pos) return fail(AppError::profile_not_found());
    auto new_name = normalize_profile_name(name);
    if (!new_name) return fail(new_name.error());
    if (name_taken(*store, store->profiles[*pos].app_kind, *new_name, &id)) return fail(AppError::duplicate_name(*new_name));

    Profile& p = store->profiles[*pos];
    std::string old_name = p.name;
    // The launcher carries the old name; a new one is written at the next launch.
    if (p.generated_app_path) {
      std::string launcher = std::move(*p.generated_app_path);
      p.generated_app_path.reset();
      remove_launcher(launcher, store->roots.wrappers_root, p.app_kind);
    }
    p.name = *new_name;
    if (auto st = save_profiles(*store); !st) return fail(st.error());
    refresh_profile_commands(ctx, *store);
    record_history(ctx, HistoryKind::Renamed, p.name, "renamed from " + old_name);
    updated = p;
  }
  shell.refresh_tray_menu();
  return updated;
}

Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color) {
  auto store = lock_recovering(ctx.profile_store);
  auto file_lock = lock_profiles(*store);
  if (!file_lock) return fail(file_lock.error());
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  Profile& p = store->profiles[*pos];
  p.color = color;
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  record_history(ctx, HistoryKind::ColorChanged, p.name, "color set to " + std::string(capitalised_name(color)));
  return p;
}

Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data) {
  {
    auto store = lock_recovering(ctx.profile_store);
    auto file_lock = lock_profiles(*store);
    if (!file_lock) return fail(file_lock.error());
    auto pos = find_profile(*store, id);
    if (!pos) return fail(AppError::profile_not_found());
    // dataDir is text from a file that may be edited by hand: a wipe is refused, before
    // anything changes, unless it names a folder of Velmora's own.
    std::optional<fs::path> wipe_dir;
    if (wipe_data) {
      auto dir = deletable_data_dir(store->profiles[*pos].data_dir, store->roots.profiles_root);
      if (!dir) return fail(dir.error());
      wipe_dir = std::move(*dir);
    }
    Profile removed = std::move(store->profiles[*pos]);
    store->profiles.erase(store->profiles.begin() + static_cast<std::ptrdiff_t>(*pos));

    // Never follows a link; failures are ignored, as the profile goes either way.
    if (wipe_dir && platform::file_type(*wipe_dir) == platform::FileType::Directory) (void)platform::remove_tree_measured(*wipe_dir);
    if (removed.generated_app_path) remove_launcher(*removed.generated_app_path, store->roots.wrappers_root, removed.app_kind);

    if (auto st = save_profiles(*store); !st) return fail(st.error());
    refresh_profile_commands(ctx, *store);
    record_history(ctx, HistoryKind::Deleted, removed.name, wipe_data ? "deleted (data wiped)" : "deleted");
  }
  shell.refresh_tray_menu();
  return {};
}

Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  {
    auto store = lock_recovering(ctx.profile_store);
    auto file_lock = lock_profiles(*store);
    if (!file_lock) return fail(file_lock.error());
    if (auto st = reload_profiles(*store); !st) return fail(st.error());
    store->profiles = reordered(store->profiles, kind, ordered_ids);
    if (auto st = save_profiles(*store); !st) return fail(st.error());
  }
  shell.refresh_tray_menu();
  return {};
}

}  // namespace velmora
