#include "app/login_reset.h"

#include <system_error>

#include "app/process_cache.h"
#include "platform/processes.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "store/login_backup.h"
#include "store/persistence.h"

namespace velmora {

json login_reset_result_to_json(const LoginResetResult& r) {
  json j = json::object();
  j["profile"] = profile_to_json(r.profile);
  j["backupPath"] = r.backup_path ? json(*r.backup_path) : json(nullptr);
  return j;
}

Result<fs::path> movable_data_dir(const Profile& profile, const fs::path& home) {
  // Moving the home folder (or the root, or a folder that holds home) aside is never a
  // login reset; the path is also taken as written, without following links.
  auto checked = checked_data_dir(profile.name, profile.data_dir, home);
  if (!checked) return fail(checked.error());
  if (platform::file_type(*checked) == platform::FileType::Symlink)
    return fail(unsafe_data_dir_error(profile.name, profile.data_dir, "it is a link"));
  return *checked;
}

Status refuse_data_in_use(const fs::path& data_dir) {
  if (const auto users = platform::processes_using(data_dir); !users.empty())
    return fail(AppError::io("profile data is in use by process " + std::to_string(users.front().pid) + " (" +
                             users.front().program + ")"));
  return {};
}

Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  auto file_lock = lock_profiles(*store);
  if (!file_lock) return fail(file_lock.error());
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  Profile profile = store->profiles[*pos];
  auto checked = movable_data_dir(profile, store->home);
  if (!checked) return fail(checked.error());
  const fs::path data_dir = *checked;

  (void)stop_instances(profile);
  profile.running = false;
  store->profiles[*pos].running = false;

  // Whatever the stop did not match may still work in the folder. Refuse, as Windows does.
  if (auto free = refuse_data_in_use(data_dir); !free) return fail(free.error());
  auto backup = move_data_to_backup(data_dir, store->roots.backups_root, profile.app_kind, profile.id);
  if (!backup) return fail(backup.error());

  if (auto made = platform::create_private_directories(data_dir); !made) return fail(made.error());

  profile.last_launched_at.reset();
  store->profiles[*pos] = profile;
  if (auto saved = save_profiles(*store); !saved) return fail(saved.error());

  std::optional<std::string> backup_text;
  if (*backup) backup_text = path_text(**backup);
  record_history(ctx, HistoryKind::LoginReset, profile.name,
                 backup_text ? "backed up to " + *backup_text : std::string("cleared (no prior data)"));
  return LoginResetResult{std::move(profile), std::move(backup_text)};
}

}  // namespace velmora
