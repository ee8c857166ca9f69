/*
 * Stops a profile's processes, renames its data folder into a per-kind backup folder, creates an
 * empty folder in its place, saves the store and records the event in the history. The order
 * carries the guarantees: the stop comes before the move, and the store is saved only after the
 * disk steps have succeeded. A failing step returns at once, without undoing the earlier ones. The
 * backup helpers only build a name and probe for a free one; the move itself refuses to replace.
 */
#include "store/login_reset.h"

#include <system_error>

#include "lib/app_ctx.h"
#include "platform/tree_ops.h"
#include "store/history.h"
#include "store/persistence.h"

#include "process/stop.h"

namespace velmora {

json login_reset_result_to_json(const LoginResetResult& r) {
  json j = json::object();
  j["profile"] = profile_to_json(r.profile);
  j["backupPath"] = r.backup_path ? json(*r.backup_path) : json(nullptr);
  return j;
}

std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now) {
  return to_string(id) + "-" + platform::local_time_text(now, "%Y%m%d-%H%M%S");
}

fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base) {
  // Anything present under a name (even a dangling link) makes it taken.
  auto taken = [](const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
  };
  fs::path candidate = kind_dir / base;
  // The first name is tried bare, then "-2", "-3" and so on; no name ever ends in "-1".
  for (unsigned n = 2; taken(candidate); ++n) candidate = kind_dir / (base + "-" + std::to_string(n));
  return candidate;
}

Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  Profile profile = store->profiles[*pos];

  // Processes that survive keep files open; the move below then fails and changes nothing.
  (void)stop_profile_instances(profile.data_dir, profile.app_kind);
  profile.running = false;
  // Cleared in the store as well as in the copy, so an early return below still leaves the store
  // entry marked as not running.
  store->profiles[*pos].running = false;

  const fs::path data_dir(profile.data_dir);
  std::optional<fs::path> backup;
  std::error_code ec;
  (void)fs::status(data_dir, ec);
  if (!ec) {
    const fs::path kind_dir = store->roots.backups_root / std::string(kind_folder(profile.app_kind));
    fs::create_directories(kind_dir, ec);
    if (ec) return fail(AppError::io_errno(ec.value()));
    // One reading of the clock; the suffixes separate resets within the same second.
    const fs::path target = first_free_backup_path(kind_dir, backup_base_name(profile.id, std::chrono::system_clock::now()));
    if (auto moved = platform::move_no_replace(data_dir, target); !moved) return fail(moved.error());
    // Set only after the move has succeeded; left empty, it gives the "cleared" history text and a
    // null backupPath.
    backup = target;
  }

  fs::create_directories(data_dir, ec);
  if (ec) return fail(AppError::io_errno(ec.value()));

  profile.last_launched_at.reset();
  // The launch time is reset in the copy first, so a failed disk step leaves the stored one
  // untouched.
  store->profiles[*pos] = profile;
  if (auto saved = save_profiles(*store); !saved) return fail(saved.error());

  std::optional<std::string> backup_text;
  if (backup) backup_text = path_text(*backup);
  record_history(ctx, HistoryKind::LoginReset, profile.name,
                 backup_text ? "backed up to " + *backup_text : std::string("cleared (no prior data)"));
  return LoginResetResult{std::move(profile), std::move(backup_text)};
}

}  // namespace velmora
