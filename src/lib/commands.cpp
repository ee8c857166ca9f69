/*
 * Maps command names to handlers that decode arguments, run an operation and answer with JSON.
 * find_command picks an entry of kCommands by name, and the entry's handler receives a CommandCall
 * that carries the arguments, the shared context c.ctx and the shell port c.shell. Handlers decode
 * their arguments before they change anything, so a bad argument leaves the state as it was.
 * Failures travel back as an AppError inside the Result. Preferences and history are shared state,
 * reached here under lock_recovering or through a snapshot.
 */
#include "lib/commands.h"

#include <algorithm>

#include "catalog/discovery.h"
#include "lib/app_ctx.h"
#include "lib/launch_commands.h"
#include "lib/shell_port.h"
#include "lib/maintenance_commands.h"
#include "lib/shell_state.h"
#include "process/inventory.h"
#include "store/history.h"
#include "store/preferences.h"
#include "store/profile_ops.h"

namespace velmora {

// Arguments that are not a JSON object behave as if the key were missing. A key that is present
// with the value null still gives a non-null pointer, so callers must test for null themselves.
// The pointer refers into args_ and must not outlive it.
const json* CommandCall::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

// Puts the key and this call's command name around a decoder's reason. For key "name" of
// rename_profile the text reads "invalid args `name` for command `rename_profile`: invalid type:
// integer `5`, expected a string".
AppError CommandCall::invalid(std::string_view key, std::string_view reason) const {
  return AppError::message(decode::invalid_args(key, name, reason));
}

// A missing key and an explicit null both succeed with an empty optional. A value that is present
// but does not decode is an error, not "no kind".
Result<std::optional<AppKind>> CommandCall::optional_kind(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<AppKind>{};
  auto k = decode::app_kind(*v);
  if (!k) return fail(invalid(key, k.error()));
  return std::optional<AppKind>(*k);
}

namespace {

// Early return on the first failed decode or operation.
#define VELMORA_TRY(var, expr)                      \
  auto var##_result = (expr);                       \
  if (!var##_result) return fail(var##_result.error()); \
  auto& var = *var##_result

json profile_json(const Profile& p) { return profile_to_json(p, false); }

Result<json> get_shell_state(CommandCall& c) { return shell_state_json(c.ctx); }

Result<json> list_supported_apps(CommandCall& c) { return supported_apps_json(c.ctx); }

Result<json> list_installed_apps_cmd(CommandCall&) {
  json out = json::array();
  for (const auto& app : list_installed_apps()) out.push_back(installed_app_to_json(app));
  return out;
}

Result<json> list_profiles_cmd(CommandCall& c) {
  // VELMORA_TRY declares profiles as a reference into a local profiles_result, so it stays valid
  // until the handler returns. The macro expands to several statements and cannot be the body of
  // an if without braces.
  VELMORA_TRY(profiles, list_profiles(c.ctx));
  json out = json::array();
  // Rows are built with true as the second argument, while the create, rename and colour replies
  // go through profile_json with false. A change to one form does not reach the other.
  for (const auto& p : profiles) out.push_back(profile_to_json(p, true));
  return out;
}

// An app that is not found is a success with null; the error path is left to a kind that does not
// decode.
Result<json> locate_app(CommandCall& c) {
  VELMORA_TRY(kind, c.kind());
  if (auto found = locate_installed_app(kind)) return installed_app_to_json(*found);
  return json(nullptr);
}

Result<json> install_cli_cmd(CommandCall& c) {
  VELMORA_TRY(kind, c.kind());
  VELMORA_TRY(command, install_cli(c.ctx, kind));
  return json(command);
}

// The busy event is sent only after the arguments decode, so a rejected call sends neither event.
// Exceptions are caught here rather than left to escape, because the closing event must still
// follow the opening one.
Result<json> create_profile_cmd(CommandCall& c) {
  VELMORA_TRY(args, c.create_args());
  if (args.import_default_data) c.shell.emit_event("profile-import-busy", true);
  // Placeholder only: the normal path and both catch blocks overwrite it before it is read.
  Result<Profile> created = fail(AppError::message(""));
  try {
    created = create_profile(c.ctx, args);
  } catch (const std::exception& e) {
    created = fail(AppError::message(std::string("create_profile join: ") + e.what()));
  } catch (...) {
    created = fail(AppError::message("create_profile join: task failed"));
  }
  // Sent whatever the outcome, so the page never stays busy.
  if (args.import_default_data) c.shell.emit_event("profile-import-busy", false);
  // The tray menu is refreshed only after a successful creation.
  if (!created) return fail(created.error());
  c.shell.refresh_tray_menu();
  return profile_json(*created);
}

Result<json> rename_profile_cmd(CommandCall& c) {
  VELMORA_TRY(id, c.id());
  VELMORA_TRY(name, c.text("name"));
  VELMORA_TRY(profile, rename_profile(c.ctx, c.shell, id, name));
  return profile_json(profile);
}

Result<json> update_profile_color_cmd(CommandCall& c) {
  VELMORA_TRY(id, c.id());
  VELMORA_TRY(color, c.color());
  VELMORA_TRY(profile, update_profile_color(c.ctx, id, color));
  return profile_json(profile);
}

// wipeData is decoded before delete_profile runs, so a malformed flag cannot leave a profile half
// handled.
Result<json> delete_profile_cmd(CommandCall& c) {
  VELMORA_TRY(id, c.id());
  VELMORA_TRY(wipe, c.flag("wipeData"));
  if (auto done = delete_profile(c.ctx, c.shell, id, wipe); !done) return fail(done.error());
  return json(nullptr);
}

Result<json> reorder_profiles_cmd(CommandCall& c) {
  VELMORA_TRY(kind, c.kind());
  VELMORA_TRY(ids, c.id_list("orderedIds"));
  if (auto done = reorder_profiles(c.ctx, c.shell, kind, ids); !done) return fail(done.error());
  return json(nullptr);
}

Result<json> get_preferences(CommandCall& c) { return preferences_to_json(preferences_snapshot(c.ctx)); }

// Replaces the whole record rather than merging fields, saves it, then switches the shortcuts if
// that setting changed. When saving fails the caller gets an error although the new values are
// already in force.
Result<json> update_preferences(CommandCall& c) {
  VELMORA_TRY(next, c.preferences());
  // Has to be taken before the assignment below, or the comparison would find no change. With
  // shortcuts off before and on in next, apply_global_shortcuts(true) is called; with equal values
  // the shell is not touched.
  const Preferences before = preferences_snapshot(c.ctx);
  Status saved;
  {
    // The lock spans the assignment and the write, so another holder of it cannot change the
    // record between the two. It is released before the shell is called.
    auto prefs = lock_recovering(c.ctx.preferences);
    *prefs = next;
    saved = save_preferences(c.ctx.preferences_path, *prefs);
  }
  // The in-memory record is the one in force even when the file could not be written,
  // so the shortcuts follow it either way.
  if (before.global_shortcuts_enabled != next.global_shortcuts_enabled) c.shell.apply_global_shortcuts(next.global_shortcuts_enabled);
  if (!saved) return fail(saved.error());
  return preferences_to_json(next);
}

Result<json> list_running_instances_cmd(CommandCall&) {
  // Starting from an array makes an empty result [] rather than null.
  json out = json::array();
  for (const auto& r : list_running_instances()) out.push_back(running_instance_to_json(r));
  return out;
}

Result<json> list_history(CommandCall& c) {
  std::vector<HistoryEntry> entries;
  {
    // Only fetching the entries happens under the lock; the JSON is built from the local vector
    // after the lock is released.
    auto history = lock_recovering(c.ctx.history);
    entries = history->newest_first();
  }
  json out = json::array();
  for (const auto& e : entries) out.push_back(history_entry_to_json(e));
  return out;
}

Result<json> clear_history(CommandCall& c) {
  // The temporary returned by lock_recovering lives to the end of the statement, so clear() runs
  // under the lock.
  lock_recovering(c.ctx.history)->clear();
  return json(nullptr);
}

Result<json> app_metadata(CommandCall& c) { return app_metadata_json(c.ctx); }

Result<json> diagnostics(CommandCall& c) { return diagnostics_json(c.ctx); }

#undef VELMORA_TRY

// Catalogue of commands. Adding one is one entry here plus its handler.
constexpr CommandEntry kCommands[] = {
    {"get_shell_state", false, "", &get_shell_state},
    {"list_supported_apps", false, "", &list_supported_apps},
    {"list_installed_apps", false, "", &list_installed_apps_cmd},
    {"list_profiles", false, "", &list_profiles_cmd},
    {"locate_app", false, "", &locate_app},
    {"install_cli", false, "", &install_cli_cmd},
    {"create_profile", true, "create_profile join: ", &create_profile_cmd},
    {"rename_profile", false, "", &rename_profile_cmd},
    {"update_profile_color", false, "", &update_profile_color_cmd},
    {"delete_profile", false, "", &delete_profile_cmd},
    {"reorder_profiles", false, "", &reorder_profiles_cmd},
    {"generate_wrapper", false, "", &launch_commands::generate_wrapper},
    {"regenerate_all_wrappers", false, "", &launch_commands::regenerate_all_wrappers},
    {"get_preferences", false, "", &get_preferences},
    {"update_preferences", false, "", &update_preferences},
    {"launch_official", false, "", &launch_commands::launch_official},
    {"launch_profile", false, "", &launch_commands::launch_profile},
    {"restart_profile", false, "", &launch_commands::restart_profile},
    {"stop_profile", false, "", &launch_commands::stop_profile},
    {"list_running_instances", false, "", &list_running_instances_cmd},
    {"reveal_path", false, "", &launch_commands::reveal_path},
    {"open_external", false, "", &launch_commands::open_external},
    {"reset_profile_login", false, "", &reset_profile_login_cmd},
    {"purge_profile_cache", true, "purge join: ", &purge_profile_cache_cmd},
    {"purge_all_caches", true, "purge join: ", &purge_all_caches_cmd},
    {"profile_data_size", true, "data_size join: ", &profile_data_size_cmd},
    {"list_history", false, "", &list_history},
    {"clear_history", false, "", &clear_history},
    {"app_metadata", false, "", &app_metadata},
    {"diagnostics", false, "", &diagnostics},
};

}  // namespace

// The table has static storage, so this span and the pointers from find_command stay valid for the
// whole run.
std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  // Exact, case-sensitive comparison of the whole name.
  for (const auto& e : kCommands)
    if (e.name.size() == name.size() && e.name == name) return &e;
  // An unknown name gives null, which the caller must check before using the entry.
  return nullptr;
}

}  // namespace velmora
