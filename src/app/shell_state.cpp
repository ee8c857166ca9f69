/*
 * Builds the JSON answers that describe the installation: its paths, the supported apps, profile
 * counts, diagnostics and the state of the global shortcuts. The functions that read the store
 * directly do so under its lock, and of these only app_metadata_json reloads the list first.
 * diagnostics_json starts from that metadata, then takes a snapshot for the running instances and
 * unowned folders. Failed metadata fails the whole report, while a failed snapshot only leaves the
 * sections built from it without profile data.
 */
#include "app/shell_state.h"

#include "app/app_ctx.h"
#include "app/process_cache.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "base/version.h"
#include "catalog/catalog.h"
#include "catalog/discovery.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "platform/files.h"
#include "process/launch.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

namespace velmora {

// Answers from the store as it is in memory, without a reload, so there is no error to return.
json shell_state_json(AppCtx& ctx) {
  json j = json::object();
  j["platform"] = platform::platform_name();
  {
    auto store = lock_recovering(ctx.profile_store);
    j["appSupportRoot"] = path_text(store->roots.app_support_root);
    j["configPath"] = path_text(store->roots.profiles_config);
    j["apps"] = app_descriptors_json(*store);
  }
  return j;
}

json supported_apps_json(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  return app_descriptors_json(*store);
}

// Reload and counting share one lock, so both counts describe the same list.
Result<json> app_metadata_json(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto reloaded = refresh_profiles(*store); !reloaded) return fail(reloaded.error());
  // The same running rule as the profile list: one set of data directories for all.
  const auto running = running_data_dirs(store->profiles);
  std::size_t running_count = 0;
  for (auto& p : store->profiles) {
    // Written to the store's own profiles, not to a copy. With three profiles, two of whose data
    // folders are in the set, profileCount is 3 and runningCount is 2.
    p.running = running.contains(p.data_dir);
    if (p.running) ++running_count;
  }
  const auto& roots = store->roots;
  json j = json::object();
  j["version"] = kVersion;
  j["platform"] = platform::platform_name();
  j["appSupportRoot"] = path_text(roots.app_support_root);
  j["profilesConfig"] = path_text(roots.profiles_config);
  j["profilesRoot"] = path_text(roots.profiles_root);
  j["wrappersRoot"] = path_text(roots.wrappers_root);
  j["backupsRoot"] = path_text(roots.backups_root);
  j["profileCount"] = store->profiles.size();
  j["runningCount"] = running_count;
  return j;
}

Result<json> diagnostics_json(AppCtx& ctx) {
  // The store lock is released again when this returns, so the list may change before the snapshot
  // below and the counts need not match the later sections.
  auto metadata = app_metadata_json(ctx);
  if (!metadata) return fail(metadata.error());
  json installed = json::array();
  for (const auto& app : list_installed_apps()) installed.push_back(installed_app_to_json(app));
  auto snapshot = profiles_snapshot(ctx);
  json running = json::array();
  for (const auto& r : list_running_instances(snapshot ? snapshot->profiles : std::vector<Profile>{}))
    running.push_back(running_instance_to_json(r));
  // Folders under Profiles/ that no profile owns and that hold data: shown, never removed.
  json unowned = json::array();
  if (snapshot)
    for (const auto& folder : unowned_profile_folders(*snapshot)) unowned.push_back(path_text(folder));
  // Variables where Velmora runs that win over every console profile's own login of a kind.
  json overrides = json::array();
  for (AppKind k : kAllKinds)
    if (is_cli(k))
      if (auto var = login_override_var(k)) overrides.push_back(json{{"appKind", wire_name(k)}, {"variable", *var}});
  // A tool's handler of its web links registered for the whole account: it starts the tool
  // without any profile's variable, so links open the default setup.
  json handlers = json::array();
  // Three things must hold for an entry: a home folder is known, there is a handler path for it,
  // and a regular file is there. Otherwise the array stays empty.
  if (auto home = platform::home_dir())
    if (auto file = platform::account_url_handler_file(*home); file && platform::is_regular_file(*file))
      handlers.push_back(json{{"appKind", wire_name(AppKind::ClaudeCli)}, {"path", path_text(*file)}});
  // Every section is set even when its list is empty, so a reader finds all six keys.
  json j = json::object();
  j["metadata"] = std::move(*metadata);
  j["installedApps"] = std::move(installed);
  j["runningInstances"] = std::move(running);
  j["unownedFolders"] = std::move(unowned);
  j["loginOverrides"] = std::move(overrides);
  j["accountUrlHandlers"] = std::move(handlers);
  return j;
}

json global_shortcuts_status_json(const ShellPort& shell) {
  const std::optional<bool> available = shell.global_shortcuts_available();
  json j = json::object();
  // null stands for "not known" and must stay distinct from false, which says the shortcuts cannot
  // be had.
  j["available"] = available ? json(*available) : json(nullptr);
  json chords = json::object();
  // Keyed by shortcut name: one chord held and one still unanswered give {"toggle-app": true,
  // "launch-last": null}. With none asked for, the object is empty.
  for (const auto& [name, held] : shell.global_shortcut_states()) chords[name] = held ? json(*held) : json(nullptr);
  j["chords"] = std::move(chords);
  return j;
}

}  // namespace velmora
