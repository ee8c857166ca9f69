#include "app/login_reset.h"

#include <system_error>

#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "base/log.h"
#include "model/text_path.h"
#include "platform/processes.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "store/login_backup.h"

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

Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id) {
  // Stopping waits for processes to end, so it runs on a snapshot with no lock held.
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  auto pos = find_profile(*snapshot, id);
  if (!pos) return fail(AppError::profile_not_found());
  // Moving the home folder (or the root, or a folder that holds home) aside is never a
  // login reset; the path is also taken as written, without following links.
  {
    const Profile& listed = snapshot->profiles[*pos];
    auto checked = movable_data_dir(listed, snapshot->home);
    if (!checked) return fail(checked.error());
    // The dialog promises to stop the app: a session left running would be signed out
    // mid-work and write into the fresh folder.
    if (auto stopped = stop_before_data_change(listed); !stopped) return fail(stopped.error());
  }

  Profile profile;
  std::optional<fs::path> backup;
  fs::path data_dir;
  auto st = edit_profiles(ctx,
                          [&](ProfileStore& store) -> Status {
                            auto at = find_profile(store, id);
                            if (!at) return fail(AppError::profile_not_found());
                            profile = store.profiles[*at];
                            auto checked = movable_data_dir(profile, store.home);
                            if (!checked) return fail(checked.error());
                            data_dir = *checked;
                            // Whatever the stop did not match may still work in the folder. Refuse, as Windows does.
                            if (auto free = refuse_data_in_use(profile, data_dir); !free) return fail(free.error());
                            auto moved = move_data_to_backup(data_dir, store.roots.backups_root, profile.app_kind, profile.id);
                            if (!moved) return fail(moved.error());
                            backup = *moved;
                            profile.running = false;
                            profile.last_launched_at.reset();
                            store.profiles[*at] = profile;
                            return {};
                          },
                          {.refresh_commands = false});
  if (!st) {
    // The list could not be saved after the data moved: it goes back, so an error never
    // comes with a done move. Only when that fails too is the reset reported as done.
    if (!backup) return fail(st.error());
    if (move_backup_into_place(*backup, data_dir)) return fail(st.error());
    log_line("the login data was moved to " + path_text(*backup) + " but the profile list could not be saved: " + st.error().message());
  }
  // A fresh, empty folder for the next sign-in; the launch makes it when this cannot.
  (void)platform::create_private_directories(data_dir);

  std::optional<std::string> backup_text;
  if (backup) backup_text = path_text(*backup);
  record_history(
      ctx, HistoryKind::LoginReset, profile.name, backup_text ? "backed up to " + *backup_text : std::string("cleared (no prior data)"),
      backup_text ? "login-backed-up" : "login-cleared", backup_text ? std::vector<std::string>{*backup_text} : std::vector<std::string>{});
  return LoginResetResult{std::move(profile), std::move(backup_text)};
}

}  // namespace velmora
