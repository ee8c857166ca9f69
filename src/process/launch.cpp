#include "process/launch.h"

#include <iostream>
#include <system_error>

#include "catalog/catalog.h"
#include "lib/app_ctx.h"
#include "lib/shell_port.h"
#include "platform/platform.h"
#include "process/inventory.h"
#include "process/stop.h"
#include "store/history.h"
#include "store/persistence.h"
#include "store/preferences.h"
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

Status create_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(AppError::io_errno(ec.value()));
  return {};
}

platform::EnvVars isolation_env(const Profile& p) {
  const auto& f = facts(p.app_kind);
  if (!f.isolation_var) return {};
  return {{std::string(*f.isolation_var), path_text(*home_path(p.app_kind, fs::path(p.data_dir)))}};
}

}  // namespace

Status start_directly(const Profile& profile, const InstalledApp& app) {
  if (is_cli(profile.app_kind)) {
    // The variable travels in the environment and the title as its own argument, so
    // neither the name nor any path is ever read as shell syntax.
    return platform::open_in_terminal(platform::quote_for_terminal(app.app_path), "Velmora - " + profile.name, isolation_env(profile));
  }
  return platform::spawn_detached(app.app_path, {"--user-data-dir=" + profile.data_dir}, isolation_env(profile));
}

Result<LaunchResult> launch_profile_instance(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  const auto index = find_profile(*store, id);
  if (!index) return fail(AppError::profile_not_found());
  const AppKind kind = store->profiles[*index].app_kind;

  auto app = resolve_installed_app(kind);
  if (!app) return fail(app.error());

  LaunchResult result{*app, std::nullopt, {}, false};
  if (!is_cli(kind) && is_profile_running(store->profiles[*index])) {
    result.already_running = true;
    result.wrapper_path = store->profiles[*index].generated_app_path;
  } else {
    const Profile& profile = store->profiles[*index];
    if (auto st = create_dir(profile.data_dir); !st) return fail(st.error());
    if (auto home = home_path(kind, fs::path(profile.data_dir))) {
      if (auto st = create_dir(*home); !st) return fail(st.error());
    }
    auto launcher = generate_wrapper_files(profile, store->roots.wrappers_root);
    if (launcher) {
      if (auto st = platform::open_launcher(*launcher); !st) return fail(st.error());
      result.wrapper_path = path_text(*launcher);
    } else {
      std::cerr << kWrapperFallbackPrefix << launcher.error().message() << '\n' << std::flush;
      if (auto st = start_directly(profile, *app); !st) return fail(st.error());
    }
  }

  Profile& profile = store->profiles[*index];
  if (result.wrapper_path) {
    profile.generated_app_path = result.wrapper_path;
    if (auto st = save_profiles(*store); !st) return fail(st.error());
  }
  profile.last_launched_at = now_utc();
  profile.running = true;
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  record_history(ctx, HistoryKind::Launched, profile.name, result.wrapper_path ? "launched via wrapper .app" : "launched directly");
  result.profile = profile;
  store.unlock();

  {
    // Same replace-and-save path as update_preferences; a failed save is not the launch's.
    auto prefs = lock_recovering(ctx.preferences);
    prefs->last_launched_profile_id = to_string(id);
    (void)save_preferences(ctx.preferences_path, *prefs);
  }
  shell.refresh_tray_menu();
  return result;
}

Result<LaunchResult> launch_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) { return launch_profile_instance(ctx, shell, id); }

Result<LaunchResult> restart_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  {
    auto store = lock_recovering(ctx.profile_store);
    const auto index = find_profile(*store, id);
    if (!index) return fail(AppError::profile_not_found());
    Profile& profile = store->profiles[*index];
    (void)stop_profile_instances(profile.data_dir, profile.app_kind);
    profile.running = false;
  }
  return launch_profile_instance(ctx, shell, id);
}

Result<InstalledApp> launch_official(AppCtx& ctx, AppKind kind) {
  auto app = resolve_installed_app(kind);
  if (!app) return fail(app.error());
  const Status started = is_cli(kind) ? platform::open_in_terminal(platform::quote_for_terminal(app->app_path), std::string(display_name(kind)))
                                      : platform::spawn_detached(app->app_path, {});
  if (!started) return fail(started.error());
  record_history(ctx, HistoryKind::OfficialOpened, std::nullopt, "opened " + std::string(display_name(kind)));
  return *app;
}

}  // namespace velmora
