#include "app/login_backups.h"
#include "model/text_path.h"

#include "app/login_reset.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "maintenance/maintenance.h"
#include "platform/files.h"
#include "platform/stop_points.h"
#include "store/store_setup.h"

namespace velmora {

json login_backup_to_json(const LoginBackup& b) {
  json j = json::object();
  j["path"] = path_text(b.path);
  j["createdAt"] = format_rfc3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(b.created));
  j["size"] = b.size;
  j["sizeDisplay"] = format_size(b.size);
  return j;
}

json login_restore_result_to_json(const LoginRestoreResult& r) {
  json j = json::object();
  j["restoredFrom"] = r.restored_from;
  j["backupPath"] = r.backup_path ? json(*r.backup_path) : json(nullptr);
  return j;
}

json backup_deleted_to_json(std::uint64_t bytes_freed) {
  json j = json::object();
  j["bytesFreed"] = bytes_freed;
  j["bytesFreedDisplay"] = format_size(bytes_freed);
  return j;
}

json backups_total_to_json(std::uint64_t total) {
  json j = json::object();
  j["total"] = total;
  j["totalDisplay"] = format_size(total);
  return j;
}

namespace {

// The backup `backup_path` names among the profile's current ones; the error when none.
Result<fs::path> chosen_backup(const StorageRoots& roots, const Profile& profile, const std::string& backup_path) {
  auto backups = list_login_backups(roots.backups_root, profile.app_kind, profile.id);
  if (!backups) return fail(backups.error());
  auto chosen = match_backup(*backups, backup_path);
  if (!chosen) return fail(AppError::of<Err::NotALoginBackup>(profile.name, backup_path));
  return *chosen;
}

}  // namespace

Result<std::vector<LoginBackup>> list_login_backups(AppCtx& ctx, const Uuid& id) {
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  return list_login_backups(found->store.roots.backups_root, found->profile.app_kind, found->profile.id);
}

Result<LoginRestoreResult> restore_login_backup(AppCtx& ctx, const Uuid& id, const std::string& backup_path) {
  // The profile's processes are stopped first (waiting for them holds no lock), once the
  // backup and the folder are known to be acceptable; a survivor refuses the restore.
  {
    auto snapshot = profiles_snapshot(ctx);
    if (!snapshot) return fail(snapshot.error());
    auto at = find_profile(*snapshot, id);
    if (!at) return fail(AppError::profile_not_found());
    const Profile& listed = snapshot->profiles[*at];
    if (auto chosen = chosen_backup(snapshot->roots, listed, backup_path); !chosen) return fail(chosen.error());
    if (auto movable = movable_data_dir(listed, snapshot->home); !movable) return fail(movable.error());
    if (auto stopped = stop_before_data_change(listed); !stopped) return fail(stopped.error());
  }
  auto store = lock_recovering(ctx.profile_store);
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  const Profile profile = store->profiles[*pos];
  auto chosen = chosen_backup(store->roots, profile, backup_path);
  if (!chosen) return fail(chosen.error());

  // The same folder checks as a reset: a relative or broad dataDir would move whatever
  // folder it happens to name into the backups, where a delete could then remove it.
  auto movable = movable_data_dir(profile, store->home);
  if (!movable) return fail(movable.error());
  const fs::path data_dir = *movable;
  if (auto free = refuse_data_in_use(profile, data_dir); !free) return fail(free.error());
  // Between the two renames the profile has no data folder: should this process end there,
  // the marker lets the next start move the chosen backup in.
  auto marker = mark_restoring(store->roots.profiles_root, to_string(profile.id), data_dir, *chosen);
  if (!marker) return fail(marker.error());
  auto aside = move_data_to_backup(data_dir, store->roots.backups_root, profile.app_kind, profile.id);
  if (!aside) {
    remove_marker(*marker);
    return fail(aside.error());
  }
  platform::stop_point("restore-between-renames");
  if (auto moved = move_backup_into_place(*chosen, data_dir); !moved) {
    // Put the data back so a refused restore changes nothing; should that fail too, the
    // data stays a listed backup.
    if (*aside) (void)move_backup_into_place(**aside, data_dir);
    remove_marker(*marker);
    return fail(moved.error());
  }
  remove_marker(*marker);

  LoginRestoreResult result{path_text(*chosen), std::nullopt};
  if (*aside) result.backup_path = path_text(**aside);
  std::vector<std::string> parts{result.restored_from};
  if (result.backup_path) parts.push_back(*result.backup_path);
  record_history(ctx, HistoryKind::LoginRestored, profile.name,
                 "restored from " + result.restored_from +
                     (result.backup_path ? ", previous data backed up to " + *result.backup_path : std::string()),
                 result.backup_path ? "login-restored-aside" : "login-restored", std::move(parts));
  return result;
}

Result<std::uint64_t> delete_login_backup(AppCtx& ctx, const Uuid& id, const std::string& backup_path) {
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  // The backups are listed (and measured) and the tree removed with no lock held: a large
  // backup must not hold up the list.
  auto chosen = chosen_backup(found->store.roots, found->profile, backup_path);
  if (!chosen) return fail(chosen.error());
  return delete_login_backup(*chosen);
}

Result<std::uint64_t> login_backups_total_size(AppCtx& ctx) {
  fs::path root;
  {
    auto store = lock_recovering(ctx.profile_store);
    root = store->roots.backups_root;
  }
  if (platform::file_type(root) == platform::FileType::Missing) return std::uint64_t{0};
  return tree_size(root);
}

}  // namespace velmora
