#include "app/commands.h"

#include "app/catalog_ops.h"
#include "app/folder_bindings.h"
#include "app/import_progress.h"
#include "app/launch_ops.h"
#include "app/login_backups.h"
#include "app/login_reset.h"
#include "app/maintenance_ops.h"
#include "app/preferences_ops.h"
#include "app/shared_setup_ops.h"
#include "app/process_cache.h"
#include "app/profile_command_ops.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "app/shell_state.h"
#include "app/start_folder.h"
#include "app/usage_ops.h"
#include "app/wrapper_ops.h"
#include "catalog/discovery.h"
#include "model/text_path.h"
#include "platform/desktop.h"

namespace velmora {

const json* CommandCall::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

AppError CommandCall::invalid(std::string_view key, std::string_view reason) const {
  return AppError::invalid_input(decode::invalid_args(key, name, reason));
}

Result<std::optional<AppKind>> CommandCall::optional_kind(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<AppKind>{};
  auto k = decode::app_kind(*v);
  if (!k) return fail(invalid(key, k.error()));
  return std::optional<AppKind>(*k);
}

Result<std::optional<std::string>> CommandCall::nullable_text(std::string_view key) const {
  const json* v = find(key);
  if (v != nullptr && v->is_null()) return std::optional<std::string>{};
  auto t = text(key);
  if (!t) return fail(t.error());
  return std::optional<std::string>(std::move(*t));
}

namespace {

// The one handler shape: `with(op, decoded args...)` runs `op` once every argument decoded;
// otherwise the first failure in argument order is the answer. `reply` turns what the
// operation returned into the command's JSON result.
template <class Op, class... T>
Result<json> with(Op&& op, Result<T>... args) {
  std::optional<AppError> first;
  ((first || args ? void() : void(first.emplace(args.error()))), ...);
  if (first) return fail(std::move(*first));
  return op(std::move(*args)...);
}

template <class T, class ToJson>
Result<json> reply(Result<T> result, ToJson&& to_json) {
  if (!result) return fail(result.error());
  return to_json(*result);
}

Result<json> reply(Status status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

json as_is(const json& j) { return j; }
json profile_json(const Profile& p) { return profile_to_json(p); }

template <class T, json (*ToJson)(const T&)>
json array_of(const std::vector<T>& items) {
  json out = json::array();
  for (const auto& item : items) out.push_back(ToJson(item));
  return out;
}
json listed_profile(const Profile& p) { return profile_to_json(p, true); }

}  // namespace

namespace handlers {

Result<json> get_shell_state(CommandCall& c) { return shell_state_json(c.ctx); }

Result<json> list_supported_apps(CommandCall& c) { return supported_apps_json(c.ctx); }

Result<json> list_installed_apps(CommandCall&) { return array_of<InstalledApp, installed_app_to_json>(velmora::list_installed_apps()); }

Result<json> list_profiles(CommandCall& c) { return reply(velmora::list_profiles(c.ctx), array_of<Profile, listed_profile>); }

Result<json> locate_app(CommandCall& c) {
  return with(
      [](AppKind kind) -> Result<json> {
        if (auto found = locate_installed_app(kind)) return installed_app_to_json(*found);
        return json(nullptr);
      },
      c.kind());
}

Result<json> install_cli(CommandCall& c) {
  return with([&](AppKind kind) { return reply(velmora::install_cli(c.ctx, kind), [](const std::string& s) { return json(s); }); },
              c.kind());
}

Result<json> create_profile(CommandCall& c) {
  return with(
      [&](CreateProfileArgs args) -> Result<json> {
        if (args.import_default_data) c.shell.emit_event("profile-import-busy", true);
        ImportProgressEvents progress(c.shell);
        Result<Profile> created = fail(AppError::message(""));
        try {
          created =
              velmora::create_profile(c.ctx, args, [&](std::uint64_t copied, std::uint64_t total) { progress.report(copied, total); });
        } catch (const std::exception& e) {
          created = fail(AppError::message(std::string("create_profile join: ") + e.what()));
        } catch (...) {
          created = fail(AppError::message("create_profile join: task failed"));
        }
        // Sent whatever the outcome, so the page never stays busy.
        if (args.import_default_data) c.shell.emit_event("profile-import-busy", false);
        if (created) c.shell.refresh_tray_menu();
        return reply(std::move(created), profile_json);
      },
      c.create_args());
}

Result<json> cancel_import(CommandCall& c) {
  velmora::cancel_import(c.ctx);
  return json(nullptr);
}

Result<json> rename_profile(CommandCall& c) {
  return with([&](Uuid id, std::string name) { return reply(velmora::rename_profile(c.ctx, c.shell, id, name), profile_json); }, c.id(),
              c.text("name"));
}

Result<json> set_start_folder(CommandCall& c) {
  return with([&](Uuid id,
                  std::optional<std::string> folder) { return reply(velmora::set_start_folder(c.ctx, c.shell, id, folder), profile_json); },
              c.id(), c.nullable_text("folder"));
}

Result<json> update_profile_color(CommandCall& c) {
  return with([&](Uuid id, ProfileColor color) { return reply(velmora::update_profile_color(c.ctx, id, color), profile_json); }, c.id(),
              c.color());
}

Result<json> delete_profile(CommandCall& c) {
  return with([&](Uuid id, bool wipe) { return reply(velmora::delete_profile(c.ctx, c.shell, id, wipe)); }, c.id(), c.flag("wipeData"));
}

Result<json> reorder_profiles(CommandCall& c) {
  return with([&](AppKind kind, std::vector<Uuid> ids) { return reply(velmora::reorder_profiles(c.ctx, c.shell, kind, ids)); }, c.kind(),
              c.id_list("orderedIds"));
}

Result<json> generate_wrapper(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::generate_wrapper(c.ctx, id), [](const std::string& s) { return json(s); }); }, c.id());
}

Result<json> regenerate_all_wrappers(CommandCall& c) {
  return with([&](std::optional<AppKind> kind) { return reply(velmora::regenerate_all_wrappers(c.ctx, kind), regenerate_result_to_json); },
              c.optional_kind());
}

Result<json> get_preferences(CommandCall& c) { return preferences_to_json(velmora::get_preferences(c.ctx)); }

Result<json> update_preferences(CommandCall& c) {
  return with([&](Preferences next) { return reply(velmora::update_preferences(c.ctx, c.shell, next), preferences_to_json); },
              c.preferences());
}

Result<json> launch_official(CommandCall& c) {
  return with([&](AppKind kind) { return reply(velmora::launch_official(c.ctx, kind), installed_app_to_json); }, c.kind());
}

Result<json> launch_profile(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::launch_profile(c.ctx, c.shell, id), launch_result_to_json); }, c.id());
}

Result<json> restart_profile(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::restart_profile(c.ctx, c.shell, id), launch_result_to_json); }, c.id());
}

Result<json> stop_profile(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::stop_profile(c.ctx, c.shell, id), [](std::uint32_t n) { return json(n); }); }, c.id());
}

Result<json> list_running_instances(CommandCall& c) {
  // The command-line profiles' processes are known by the profiles' folders; without a
  // readable list, the switch carriers alone.
  auto snapshot = profiles_snapshot(c.ctx);
  return array_of<RunningInstance, running_instance_to_json>(
      velmora::list_running_instances(snapshot ? snapshot->profiles : std::vector<Profile>{}));
}

Result<json> reveal_path(CommandCall& c) {
  // A path that is not there is said so ("not-found"), so that the page can offer to create
  // it; otherwise starting the file manager can fail unseen and the command answers null.
  return with(
      [](std::string path) -> Result<json> {
        std::error_code ec;
        if (!path.empty() && fs::symlink_status(text_path(path), ec).type() == fs::file_type::not_found) {
          return fail(AppError::not_found("no such file or folder: " + path));
        }
        platform::reveal_path(path);
        return json(nullptr);
      },
      c.text("path"));
}

Result<json> create_data_dir(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::create_data_dir(c.ctx, id)); }, c.id());
}

Result<json> open_external(CommandCall& c) {
  return with([](std::string url) { return reply(platform::open_url(url)); }, c.text("url"));
}

Result<json> reset_profile_login(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::reset_profile_login(c.ctx, id), login_reset_result_to_json); }, c.id());
}

// The pooled ones below run on the worker pool; an exception escaping them is the "job
// ended abnormally" case, which the dispatcher turns into the command's join text.
Result<json> purge_profile_cache(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::purge_profile_cache(c.ctx, id), purge_result_to_json); }, c.id());
}

Result<json> purge_all_caches(CommandCall& c) { return batch_purge_result_to_json(velmora::purge_all_caches(c.ctx)); }

Result<json> profile_data_size(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::profile_data_size(c.ctx, id), data_size_to_json); }, c.id());
}

Result<json> list_history(CommandCall& c) { return array_of<HistoryEntry, history_entry_to_json>(history_newest_first(c.ctx)); }

Result<json> clear_history(CommandCall& c) {
  velmora::clear_history(c.ctx);
  return json(nullptr);
}

Result<json> list_login_backups(CommandCall& c) {
  return with([&](Uuid id) { return reply(velmora::list_login_backups(c.ctx, id), array_of<LoginBackup, login_backup_to_json>); }, c.id());
}

Result<json> restore_login_backup(CommandCall& c) {
  return with(
      [&](Uuid id, std::string path) { return reply(velmora::restore_login_backup(c.ctx, id, path), login_restore_result_to_json); },
      c.id(), c.text("backupPath"));
}

Result<json> delete_login_backup(CommandCall& c) {
  return with([&](Uuid id, std::string path) { return reply(velmora::delete_login_backup(c.ctx, id, path), backup_deleted_to_json); },
              c.id(), c.text("backupPath"));
}

Result<json> login_backups_size(CommandCall& c) { return reply(login_backups_total_size(c.ctx), backups_total_to_json); }

Result<json> app_metadata(CommandCall& c) { return reply(app_metadata_json(c.ctx), as_is); }

Result<json> global_shortcuts_status(CommandCall& c) { return global_shortcuts_status_json(c.shell); }

Result<json> diagnostics(CommandCall& c) { return reply(diagnostics_json(c.ctx), as_is); }

Result<json> list_profile_commands(CommandCall& c) { return profile_commands_json(c.ctx); }

Result<json> set_shared_setup(CommandCall& c) {
  return with([&](Uuid id, bool on) { return reply(velmora::set_shared_setup(c.ctx, id, on), profile_json); }, c.id(), c.flag("enabled"));
}

Result<json> shared_setup_status(CommandCall& c) {
  return with([&](Uuid id) { return reply(shared_setup_of(c.ctx, id), array_of<SharedItemStatus, shared_item_status_to_json>); }, c.id());
}

Result<json> use_shared_item(CommandCall& c) {
  return with(
      [&](Uuid id, std::string item) { return reply(use_shared_copy(c.ctx, id, item), [](const std::string& s) { return json(s); }); },
      c.id(), c.text("item"));
}

json bound_folders_json(const std::vector<BoundFolder>& folders) {
  json out = json::array();
  for (const auto& f : folders) out.push_back(json{{"folder", f.folder}, {"exists", f.exists}});
  return out;
}

Result<json> folder_bindings(CommandCall& c) {
  return with([&](Uuid id) { return reply(bound_folders(c.ctx, id), bound_folders_json); }, c.id());
}

Result<json> profile_usage(CommandCall& c) {
  std::optional<Uuid> only;
  if (c.has("id")) {
    auto id = c.id();
    if (!id) return fail(id.error());
    only = *id;
  }
  const auto before = usage_generation();
  auto rows = profiles_usage(c.ctx, only);
  if (!rows) return fail(rows.error());
  if (usage_generation() != before) c.shell.refresh_tray_menu();
  return usage_rows_json(*rows, usage_now());
}

// Both edits answer with the profile's folders as they now are.
Result<json> bind_folder(CommandCall& c) {
  return with(
      [&](Uuid id, std::string folder) -> Result<json> {
        // The page has no current folder: a relative path would silently name one of Velmora's.
        if (folder.empty() || !fs::path(folder).is_absolute()) return fail(AppError::invalid_input("choose a folder by its full path"));
        if (auto bound = bind_profile_folder(c.ctx, to_string(id), folder); !bound) return fail(bound.error());
        return reply(bound_folders(c.ctx, id), bound_folders_json);
      },
      c.id(), c.text("folder"));
}

Result<json> unbind_folder(CommandCall& c) {
  return with(
      [&](Uuid id, std::string folder) -> Result<json> {
        if (auto st = unbind_profile_at(c.ctx, id, folder); !st) return fail(st.error());
        return reply(bound_folders(c.ctx, id), bound_folders_json);
      },
      c.id(), c.text("folder"));
}

}  // namespace handlers

namespace {

using enum RunsOn;

// Catalogue of commands, in the page's order.
constexpr CommandEntry kCommands[] = {
    {"get_shell_state", Inline, "", &handlers::get_shell_state},
    {"list_supported_apps", Inline, "", &handlers::list_supported_apps},
    {"list_installed_apps", Inline, "", &handlers::list_installed_apps},
    {"list_profiles", Inline, "", &handlers::list_profiles},
    {"locate_app", Inline, "", &handlers::locate_app, "{kind}"},
    {"install_cli", Inline, "", &handlers::install_cli, "{kind}"},
    {"create_profile", Pool, "create_profile join: ", &handlers::create_profile, "{args: {appKind, name, color, importDefaultData}}"},
    {"cancel_import", Inline, "", &handlers::cancel_import},
    {"rename_profile", Ordered, "rename_profile join: ", &handlers::rename_profile, "{id, name}"},
    {"update_profile_color", Ordered, "update_profile_color join: ", &handlers::update_profile_color, "{id, color}"},
    {"delete_profile", Ordered, "delete_profile join: ", &handlers::delete_profile, "{id, wipeData}"},
    {"reorder_profiles", Ordered, "reorder_profiles join: ", &handlers::reorder_profiles, "{kind, orderedIds}"},
    {"generate_wrapper", Pool, "generate_wrapper join: ", &handlers::generate_wrapper, "{id}"},
    {"regenerate_all_wrappers", Pool, "regenerate_all_wrappers join: ", &handlers::regenerate_all_wrappers, "{kind?}"},
    {"get_preferences", Inline, "", &handlers::get_preferences},
    {"update_preferences", Ordered, "update_preferences join: ", &handlers::update_preferences, "{preferences}"},
    {"launch_official", Inline, "", &handlers::launch_official, "{kind}"},
    {"launch_profile", Pool, "launch_profile join: ", &handlers::launch_profile, "{id}"},
    {"restart_profile", Pool, "restart_profile join: ", &handlers::restart_profile, "{id}"},
    {"stop_profile", Pool, "stop_profile join: ", &handlers::stop_profile, "{id}"},
    {"list_running_instances", Inline, "", &handlers::list_running_instances},
    {"reveal_path", Inline, "", &handlers::reveal_path, "{path}"},
    {"open_external", Inline, "", &handlers::open_external, "{url}"},
    {"reset_profile_login", Pool, "reset_profile_login join: ", &handlers::reset_profile_login, "{id}"},
    {"purge_profile_cache", Pool, "purge join: ", &handlers::purge_profile_cache, "{id}"},
    {"purge_all_caches", Pool, "purge join: ", &handlers::purge_all_caches},
    {"profile_data_size", Pool, "data_size join: ", &handlers::profile_data_size, "{id}"},
    {"create_data_dir", Pool, "create_data_dir join: ", &handlers::create_data_dir, "{id}"},
    {"list_history", Inline, "", &handlers::list_history},
    {"clear_history", Inline, "", &handlers::clear_history},
    {"app_metadata", Inline, "", &handlers::app_metadata},
    {"diagnostics", Inline, "", &handlers::diagnostics},
    {"list_profile_commands", Inline, "", &handlers::list_profile_commands},
    {"list_login_backups", Pool, "login_backups join: ", &handlers::list_login_backups, "{id}"},
    {"restore_login_backup", Pool, "login_backups join: ", &handlers::restore_login_backup, "{id, backupPath}"},
    {"delete_login_backup", Pool, "login_backups join: ", &handlers::delete_login_backup, "{id, backupPath}"},
    {"login_backups_size", Pool, "login_backups join: ", &handlers::login_backups_size},
    {"set_shared_setup", Ordered, "set_shared_setup join: ", &handlers::set_shared_setup, "{id, enabled}"},
    {"shared_setup_status", Pool, "shared_setup join: ", &handlers::shared_setup_status, "{id}"},
    {"use_shared_item", Pool, "shared_setup join: ", &handlers::use_shared_item, "{id, item}"},
    {"global_shortcuts_status", Inline, "", &handlers::global_shortcuts_status},
    {"folder_bindings", Pool, "folder_bindings join: ", &handlers::folder_bindings, "{id}"},
    {"bind_folder", Ordered, "bind_folder join: ", &handlers::bind_folder, "{id, folder}"},
    {"unbind_folder", Ordered, "unbind_folder join: ", &handlers::unbind_folder, "{id, folder}"},
    {"set_start_folder", Ordered, "set_start_folder join: ", &handlers::set_start_folder, "{id, folder}"},
    {"profile_usage", Pool, "profile_usage join: ", &handlers::profile_usage, "{id?}"},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

std::string command_help_text() {
  std::string out = "commands (arguments as one JSON object):\n";
  for (const auto& e : kCommands) {
    out += "  " + std::string(e.name);
    out.append(e.name.size() < 26 ? 26 - e.name.size() : 1, ' ');
    out += std::string(e.arguments) + "\n";
  }
  out += "events (written to standard error as \"event NAME PAYLOAD\"):\n";
  for (const auto& e : kEvents) {
    out += "  " + std::string(e.name);
    out.append(e.name.size() < 26 ? 26 - e.name.size() : 1, ' ');
    out += std::string(e.payload) + "\n";
  }
  return out;
}

const CommandEntry* find_command(std::string_view name) {
  // Exact, case-sensitive comparison of the whole name.
  for (const auto& e : kCommands)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace velmora
