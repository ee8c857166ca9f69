#include "app/launch_ops.h"
#include "base/log.h"
#include "model/text_path.h"

#include <system_error>

#include "app/maintenance_ops.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/shared_setup_ops.h"
#include "app/shell_port.h"
#include "app/start_folder.h"
#include "catalog/discovery.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "process/launch.h"
#include "store/wrapper_removal.h"
#include "wrapper/wrapper.h"

namespace velmora {

json launch_result_to_json(const LaunchResult& r) {
  json j = json::object();
  j["info"] = installed_app_to_json(r.info);
  j["wrapperPath"] = r.wrapper_path ? json(*r.wrapper_path) : json(nullptr);
  j["profile"] = profile_to_json(r.profile);
  j["alreadyRunning"] = r.already_running;
  return j;
}

namespace {

Status create_dir(const fs::path& dir) { return platform::create_private_directories(dir); }

// A data folder too broad to name one instance (the root, the home folder or one that
// holds it) is refused with the reason, before any process is started or ended.
Status check_data_dir(const ProfileStore& store, const Profile& p) {
  if (auto dir = checked_data_dir(p.name, p.data_dir, store.home); !dir) return fail(dir.error());
  return {};
}

// Records a launch: the profile's wrapper and time in the list, the last launched profile
// in the preferences. A profile deleted meanwhile is left deleted; a failed save of the
// preferences is not the launch's.
Result<Profile> record_launch(AppCtx& ctx, const Uuid& id, const std::optional<std::string>& wrapper_path) {
  // The whole list: recording a wrapper may take it from a profile that shared its file name.
  Profile recorded;
  std::optional<std::string> superseded;
  fs::path wrappers_root;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    const auto index = find_profile(store, id);
    if (!index) return fail(AppError::profile_not_found());
    superseded = wrapper_path ? record_wrapper(store.profiles, *index, *wrapper_path) : std::nullopt;
    wrappers_root = store.roots.wrappers_root;
    Profile& profile = store.profiles[*index];
    profile.last_launched_at = now_utc();
    recorded = profile;
    return {};
  });
  if (!st) return fail(st.error());
  // A wrapper written under an earlier naming rule goes once the new one is recorded.
  if (superseded) remove_wrapper(*superseded, wrappers_root, recorded.app_kind);
  (void)edit_preferences(ctx, [&](Preferences& prefs) -> Status {
    prefs.last_launched_profile_id = to_string(id);
    return {};
  });
  return recorded;
}

// The body of launch_profile, also used by restart_profile. The probe and the program start
// run on a snapshot, with no lock held; only their outcome is committed.
Result<LaunchResult> launch_instance(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  const Profile& profile = found->profile;
  const AppKind kind = profile.app_kind;
  if (auto st = check_data_dir(found->store, profile); !st) return fail(st.error());

  auto app = resolve_installed_app(kind);
  if (!app) return fail(app.error());
  // Items added to the user's own setup since the last launch reach the profile now.
  refresh_shared_setup(ctx, found->store, profile);

  // A console tool works in its start folder: none is a failure that says how to choose
  // one, before anything starts.
  auto start = launch_start_folder(ctx, profile);
  if (!start) return fail(start.error());

  LaunchResult result{*app, std::nullopt, {}, false};
  if (!is_cli(kind) && is_profile_running(profile)) {
    result.already_running = true;
    result.wrapper_path = profile.wrapper_path;
  } else {
    if (auto st = create_dir(profile.data_dir); !st) return fail(st.error());
    if (auto home = home_path(kind, text_path(profile.data_dir))) {
      if (auto st = create_dir(*home); !st) return fail(st.error());
    }
    auto shortcut = write_wrapper_files(plan_wrapper(profile, *app, found->store.roots.wrappers_root, *start));
    if (shortcut) {
      if (auto st = platform::open_wrapper(*shortcut); !st) return fail(st.error());
      result.wrapper_path = path_text(*shortcut);
    } else {
      log_line(std::string(kWrapperFallbackPrefix) + shortcut.error().message());
      if (auto st = start_directly(profile, *app, *start); !st) return fail(st.error());
    }
  }

  auto recorded = record_launch(ctx, id, result.wrapper_path);
  if (!recorded) return fail(recorded.error());
  result.profile = std::move(*recorded);
  result.profile.running = true;
  // The English message is the log's fixed text for callers; the page words the event for
  // its platform (a shortcut, a menu entry).
  record_history(ctx, HistoryKind::Launched, result.profile.name, result.wrapper_path ? "launched via wrapper .app" : "launched directly",
                 result.wrapper_path ? "launched-wrapper" : "launched-direct");
  shell.refresh_tray_menu();
  return result;
}

}  // namespace

Result<LaunchResult> launch_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) { return launch_instance(ctx, shell, id); }

Result<LaunchResult> restart_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  {
    auto found = profile_snapshot(ctx, id);
    if (!found) return fail(found.error());
    const Profile& profile = found->profile;
    if (auto st = check_data_dir(found->store, profile); !st) return fail(st.error());
    // A console tool that could not be started again is not stopped either.
    if (auto start = launch_start_folder(ctx, profile); !start) return fail(start.error());
    (void)stop_instances(profile);
  }
  return launch_instance(ctx, shell, id);
}

Result<InstalledApp> launch_official(AppCtx& ctx, AppKind kind) {
  auto app = resolve_installed_app(kind);
  if (!app) return fail(app.error());
  if (auto started = start_official(*app); !started) return fail(started.error());
  record_history(ctx, HistoryKind::OfficialOpened, std::nullopt, "opened " + std::string(display_name(kind)), "official-opened",
                 {std::string(display_name(kind))});
  return *app;
}

Result<std::uint32_t> stop_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  // Waiting for processes to end holds no lock.
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  const Profile& profile = found->profile;
  if (auto st = check_data_dir(found->store, profile); !st) return fail(st.error());
  const std::uint32_t count = stop_instances(profile);
  record_history(ctx, HistoryKind::Stopped, profile.name, "stopped " + std::to_string(count) + " process(es)", "stopped",
                 {std::to_string(count)});
  const bool purge = lock_recovering(ctx.preferences)->auto_purge_cache_on_stop;
  const std::string name = profile.name;
  const fs::path data_dir = text_path(profile.data_dir);

  if (purge) {
    AppCtx* c = &ctx;
    ShellPort* s = &shell;
    shell.spawn_background([c, s, name, data_dir] { auto_purge_after_stop(*c, *s, name, data_dir); });
  }
  return count;
}

}  // namespace velmora
