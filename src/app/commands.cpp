/*
 * Binds command names to handlers, turning JSON arguments into a typed call and the outcome back
 * into JSON. The row that find_command returns holds a pointer to Declared::run, which decodes the
 * arguments by the row's keys; with() then calls the handler only if all of them decoded. Most
 * handlers run one operation and shape its answer through reply(). The help text is built from the
 * same table, so its names and arguments follow what is really decoded. The table only carries
 * runs_on and work; acting on them is the dispatcher's part.
 */
#include "app/commands.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "app/catalog_ops.h"
#include "app/folder_bindings.h"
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

// Arguments that are not an object (null, an array) count as an object without keys: a required
// argument is then reported missing and an optional one has no value. The pointer returned points
// into the caller's JSON, which CommandCall holds by reference, so it must not outlive that JSON.
const json* CommandCall::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

// Both a missing key and a decoder's reason pass through here, so either way the error names the
// command and the key.
AppError CommandCall::invalid(std::string_view key, std::string_view reason) const {
  return AppError::of<Err::InvalidArguments>(name, key, reason);
}

namespace {

// `with(op, decoded args...)` runs `op` once every argument decoded (Declared, below);
// otherwise the first failure in argument order is the answer. `reply` turns what the
// operation returned into the command's JSON result.
template <class Op, class... T>
Result<json> with(Op&& op, Result<T>... args) {
  // The fold runs left to right and keeps the first error: if the second and third arguments are
  // bad, the second one's is held and the third's is dropped. With no arguments the fold is empty
  // and `op` simply runs.
  std::optional<AppError> first;
  ((first || args ? void() : void(first.emplace(args.error()))), ...);
  if (first) return fail(std::move(*first));
  // Dereferencing is valid only below the check above, which proved that each argument holds a
  // value. The values are moved, so `op` owns them.
  return op(std::move(*args)...);
}

template <class T, class ToJson>
Result<json> reply(Result<T> result, ToJson&& to_json) {
  // The operation's error goes on unchanged, and `to_json` is never called without a value.
  if (!result) return fail(result.error());
  return to_json(*result);
}

// A Status carries no value, so success is answered as JSON null.
Result<json> reply(Status status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

// For operations whose result is JSON already, so that they can go through reply() like the
// others.
json as_is(const json& j) { return j; }
json profile_json(const Profile& p) { return profile_to_json(p); }

// The converter is a template argument and not a parameter, so that array_of<T, f> is itself a
// plain one-parameter function and can be handed to reply() as its `to_json`.
template <class T, json (*ToJson)(const T&)>
json array_of(const std::vector<T>& items) {
  // Must start as an array: a default json is null, on which the get_ref below would throw. It
  // also makes an empty vector answer [] and not null.
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(items.size());
  for (const auto& item : items) out.push_back(ToJson(item));
  return out;
}
// array_of needs a function of one parameter, so the second argument of profile_to_json is fixed
// here.
json listed_profile(const Profile& p) { return profile_to_json(p, true); }

}  // namespace

namespace handlers {

Result<json> get_shell_state(CommandCall& c) { return shell_state_json(c.ctx); }

Result<json> list_supported_apps(CommandCall& c) { return supported_apps_json(c.ctx); }

// The operation has the same name as this handler, so the call is qualified with velmora::.
// Unqualified, the name would find the handler itself, which wants a CommandCall.
Result<json> list_installed_apps(CommandCall&) { return array_of<InstalledApp, installed_app_to_json>(velmora::list_installed_apps()); }

Result<json> list_profiles(CommandCall& c) { return reply(velmora::list_profiles(c.ctx), array_of<Profile, listed_profile>); }

Result<json> locate_app(CommandCall&, AppKind kind) {
  // An app that is not found is a successful null, not an error; the page has to tell the two
  // apart.
  if (auto found = locate_installed_app(kind)) return installed_app_to_json(*found);
  return json(nullptr);
}

Result<json> install_cli(CommandCall& c, AppKind kind) {
  return reply(velmora::install_cli(c.ctx, kind), [](const std::string& s) { return json(s); });
}

Result<json> create_profile(CommandCall& c, CreateProfileArgs args) {
  return reply(velmora::create_profile(c.ctx, c.shell, args), profile_json);
}

Result<json> cancel_import(CommandCall& c) {
  // The operation reports nothing back, so the answer is null whether or not an import was
  // running.
  velmora::cancel_import(c.ctx);
  return json(nullptr);
}

Result<json> rename_profile(CommandCall& c, Uuid id, std::string name) {
  return reply(velmora::rename_profile(c.ctx, c.shell, id, name), profile_json);
}

// A null folder clears the start folder.
Result<json> set_start_folder(CommandCall& c, Uuid id, std::optional<std::string> folder) {
  // Leaving the key out clears it as well, because CommandCall::arg gives no value for a missing
  // key and for null alike.
  return reply(velmora::set_start_folder(c.ctx, c.shell, id, folder), profile_json);
}

Result<json> update_profile_color(CommandCall& c, Uuid id, ProfileColor color) {
  return reply(velmora::update_profile_color(c.ctx, id, color), profile_json);
}

Result<json> delete_profile(CommandCall& c, Uuid id, bool wipe) { return reply(velmora::delete_profile(c.ctx, c.shell, id, wipe)); }

Result<json> reorder_profiles(CommandCall& c, AppKind kind, std::vector<Uuid> ids) {
  return reply(velmora::reorder_profiles(c.ctx, c.shell, kind, ids));
}

Result<json> generate_wrapper(CommandCall& c, Uuid id) {
  return reply(velmora::generate_wrapper(c.ctx, id), [](const std::string& s) { return json(s); });
}

Result<json> regenerate_all_wrappers(CommandCall& c, std::optional<AppKind> kind) {
  return reply(velmora::regenerate_all_wrappers(c.ctx, kind), regenerate_result_to_json);
}

Result<json> get_preferences(CommandCall& c) { return preferences_to_json(velmora::get_preferences(c.ctx)); }

Result<json> update_preferences(CommandCall& c, Preferences next) {
  // The answer is what the operation returns and not an echo of `next`: a save takes over only the
  // keys the page changed, so the two can differ.
  return reply(velmora::update_preferences(c.ctx, c.shell, next), preferences_to_json);
}

Result<json> launch_official(CommandCall& c, AppKind kind) { return reply(velmora::launch_official(c.ctx, kind), installed_app_to_json); }

Result<json> launch_profile(CommandCall& c, Uuid id) { return reply(velmora::launch_profile(c.ctx, c.shell, id), launch_result_to_json); }

Result<json> restart_profile(CommandCall& c, Uuid id) { return reply(velmora::restart_profile(c.ctx, c.shell, id), launch_result_to_json); }

Result<json> stop_profile(CommandCall& c, Uuid id) {
  return reply(velmora::stop_profile(c.ctx, c.shell, id), [](std::uint32_t n) { return json(n); });
}

Result<json> list_running_instances(CommandCall& c) {
  // The command-line profiles' processes are known by the profiles' folders; without a
  // readable list, the switch carriers alone.
  auto snapshot = profiles_snapshot(c.ctx);
  return array_of<RunningInstance, running_instance_to_json>(
      velmora::list_running_instances(snapshot ? snapshot->profiles : std::vector<Profile>{}));
}

Result<json> reveal_path(CommandCall&, std::string path) {
  // A path that is not there is said so ("not-found"), so that the page can offer to create
  // it; otherwise starting the file manager can fail unseen and the command answers null.
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as there.
  // The error_code form does not throw, and a failure other than "not found", such as a denied
  // folder, does not match and goes on to the file manager. An empty path skips the check.
  if (!path.empty() && fs::symlink_status(text_path(path), ec).type() == fs::file_type::not_found) {
    return fail(AppError::of<Err::PathNotFound>(path));
  }
  platform::reveal_path(path);
  return json(nullptr);
}

Result<json> create_data_dir(CommandCall& c, Uuid id) { return reply(velmora::create_data_dir(c.ctx, id)); }

Result<json> open_external(CommandCall&, std::string url) { return reply(platform::open_url(url)); }

Result<json> reset_profile_login(CommandCall& c, Uuid id) {
  return reply(velmora::reset_profile_login(c.ctx, id), login_reset_result_to_json);
}

// The pooled ones below run on the worker pool; an exception escaping them is the "job
// ended abnormally" case, which the dispatcher turns into the command's failure text.
Result<json> purge_profile_cache(CommandCall& c, Uuid id) { return reply(velmora::purge_profile_cache(c.ctx, id), purge_result_to_json); }

Result<json> purge_all_caches(CommandCall& c) {
  auto r = velmora::purge_all_caches(c.ctx);
  // A failure of the purge as a whole ends here; the batch result is written only when the
  // operation returned one.
  if (!r) return fail(r.error());
  return batch_purge_result_to_json(*r);
}

Result<json> profile_data_size(CommandCall& c, Uuid id) { return reply(velmora::profile_data_size(c.ctx, id), data_size_to_json); }

Result<json> list_history(CommandCall& c) { return array_of<HistoryEntry, history_entry_to_json>(history_newest_first(c.ctx)); }

Result<json> clear_history(CommandCall& c) {
  velmora::clear_history(c.ctx);
  return json(nullptr);
}

Result<json> list_login_backups(CommandCall& c, Uuid id) {
  return reply(velmora::list_login_backups(c.ctx, id), array_of<LoginBackup, login_backup_to_json>);
}

Result<json> restore_login_backup(CommandCall& c, Uuid id, std::string path) {
  return reply(velmora::restore_login_backup(c.ctx, id, path), login_restore_result_to_json);
}

Result<json> delete_login_backup(CommandCall& c, Uuid id, std::string path) {
  return reply(velmora::delete_login_backup(c.ctx, id, path), backup_deleted_to_json);
}

Result<json> login_backups_size(CommandCall& c) { return reply(login_backups_total_size(c.ctx), backups_total_to_json); }

Result<json> app_metadata(CommandCall& c) { return reply(app_metadata_json(c.ctx), as_is); }

Result<json> global_shortcuts_status(CommandCall& c) { return global_shortcuts_status_json(c.shell); }

Result<json> diagnostics(CommandCall& c) { return reply(diagnostics_json(c.ctx), as_is); }

Result<json> list_profile_commands(CommandCall& c) { return profile_commands_json(c.ctx); }

Result<json> set_shared_setup(CommandCall& c, Uuid id, bool on) { return reply(velmora::set_shared_setup(c.ctx, id, on), profile_json); }

Result<json> shared_setup_status(CommandCall& c, Uuid id) {
  return reply(shared_setup_of(c.ctx, id), array_of<SharedItemStatus, shared_item_status_to_json>);
}

Result<json> use_shared_item(CommandCall& c, Uuid id, std::string item) {
  return reply(use_shared_copy(c.ctx, id, item), [](const std::string& s) { return json(s); });
}

// A bound folder that no longer exists stays in the list with "exists" false, so the page can
// still show it and unbind it. The three folder commands share this function, so they answer in
// one shape.
json bound_folders_json(const std::vector<BoundFolder>& folders) {
  json out = json::array();
  for (const auto& f : folders) out.push_back(json{{"folder", f.folder}, {"exists", f.exists}});
  return out;
}

Result<json> folder_bindings(CommandCall& c, Uuid id) { return reply(bound_folders(c.ctx, id), bound_folders_json); }

Result<json> profile_usage(CommandCall& c, std::optional<Uuid> only) {
  // Has to be read before the rows: read afterwards, it would already include what this call
  // found, the comparison below would be equal and the tray would keep its old figures.
  const auto before = usage_generation();
  auto rows = profiles_usage(c.ctx, only);
  // On failure the command ends before the comparison, so the tray menu is not rebuilt.
  if (!rows) return fail(rows.error());
  // The tray shows the figures too: rebuilt when a read found new ones.
  if (usage_generation() != before) c.shell.refresh_tray_menu();
  // The time is taken after the read, so the rows are written against the moment of the answer and
  // not of the request.
  return usage_rows_json(*rows, usage_now());
}

// Both edits answer with the profile's folders as they now are.
Result<json> bind_folder(CommandCall& c, Uuid id, std::string folder) {
  // The page has no current folder: a relative path would silently name one of Velmora's.
  if (folder.empty() || !fs::path(folder).is_absolute()) return fail(AppError::of<Err::FolderNotAbsolute>());
  // A refused binding ends the command with its own error. Past this line the binding is made, so
  // an error from the listing below speaks of the listing only.
  if (auto bound = bind_profile_folder(c.ctx, to_string(id), folder); !bound) return fail(bound.error());
  return reply(bound_folders(c.ctx, id), bound_folders_json);
}

Result<json> unbind_folder(CommandCall& c, Uuid id, std::string folder) {
  // The list is read again after the edit and not patched here, so the answer is the state as
  // bound_folders sees it.
  if (auto st = unbind_profile_at(c.ctx, id, folder); !st) return fail(st.error());
  return reply(bound_folders(c.ctx, id), bound_folders_json);
}

}  // namespace handlers

namespace {

// A string literal as a template argument: an argument's key in a row.
template <std::size_t N>
struct Key {
  // Public, as C++ demands of the members of a class used as a template argument. N counts the
  // literal's closing zero: "id" has N = 3.
  char text[N]{};
  constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }  // implicit: a row writes "id", not Key("id")
  // Drops the closing zero, so "id" gives two characters and compares equal to the JSON key.
  [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

// Declared without a body on purpose of the specialization below: a handler of another shape, such
// as one without CommandCall& first, does not compile in a row.
template <class F>
struct HandlerArgs;
// The types are taken exactly as the handler writes them, and ArgTraits exists for plain value
// types only. A handler therefore takes std::string, not const std::string&.
template <class... A>
struct HandlerArgs<Result<json> (*)(CommandCall&, A...)> {
  using type = std::tuple<A...>;
};

// The row's part for handler F, whose parameters after the call are named Keys, in order:
// the declaration (key, type from the parameter, required unless std::optional) and the
// entry that decodes each argument by it and calls F, or answers the first that fails.
template <auto F, Key... Keys>
struct Declared {
  using Args = typename HandlerArgs<decltype(F)>::type;
  static constexpr std::size_t kCount = std::tuple_size_v<Args>;
  static_assert(kCount == sizeof...(Keys), "a row names each parameter of its handler once");

  template <std::size_t... I>
  static constexpr std::array<ArgSpec, kCount> make_spec(std::index_sequence<I...>) {
    return {ArgSpec{Keys.view(), ArgTraits<std::tuple_element_t<I, Args>>::type, !is_optional<std::tuple_element_t<I, Args>>::value}...};
  }
  static constexpr std::array<ArgSpec, kCount> spec = make_spec(std::make_index_sequence<kCount>{});

  template <std::size_t... I>
  static Result<json> run(CommandCall& c, std::index_sequence<I...>) {
    // C++ leaves open the order in which these arg() calls are evaluated. with() picks the error
    // by position, so the answer does not depend on it.
    return with([&](auto&&... a) { return F(c, std::move(a)...); }, c.arg<std::tuple_element_t<I, Args>>(spec[I].name)...);
  }
  // This overload has the signature of CommandHandler, so it is the one a row stores; it only adds
  // the indices for the overload above.
  static Result<json> run(CommandCall& c) { return run(c, std::make_index_sequence<kCount>{}); }
};

template <auto F, Key... Keys>
constexpr CommandEntry row(std::string_view name, RunsOn runs_on, std::string_view work = "") {
  using D = Declared<F, Keys...>;
  // The entry keeps a span over D::spec, not a copy. That is sound because spec is a static
  // member, one for each pairing of handler and keys.
  return {name, runs_on, work, &D::run, D::spec};
}

using enum RunsOn;

// Catalogue of commands, in the page's order.
constexpr CommandEntry kCommands[] = {
    row<&handlers::get_shell_state>("get_shell_state", Inline),
    row<&handlers::list_supported_apps>("list_supported_apps", Inline),
    row<&handlers::list_installed_apps>("list_installed_apps", Inline),
    row<&handlers::list_profiles>("list_profiles", Inline),
    row<&handlers::locate_app, "kind">("locate_app", Inline),
    row<&handlers::install_cli, "kind">("install_cli", Inline),
    row<&handlers::create_profile, "args">("create_profile", Pool, "create_profile"),
    row<&handlers::cancel_import>("cancel_import", Inline),
    row<&handlers::rename_profile, "id", "name">("rename_profile", Ordered, "rename_profile"),
    row<&handlers::update_profile_color, "id", "color">("update_profile_color", Ordered, "update_profile_color"),
    row<&handlers::delete_profile, "id", "wipeData">("delete_profile", Ordered, "delete_profile"),
    row<&handlers::reorder_profiles, "kind", "orderedIds">("reorder_profiles", Ordered, "reorder_profiles"),
    row<&handlers::generate_wrapper, "id">("generate_wrapper", Pool, "generate_wrapper"),
    row<&handlers::regenerate_all_wrappers, "kind">("regenerate_all_wrappers", Pool, "regenerate_all_wrappers"),
    row<&handlers::get_preferences>("get_preferences", Inline),
    row<&handlers::update_preferences, "preferences">("update_preferences", Ordered, "update_preferences"),
    row<&handlers::launch_official, "kind">("launch_official", Inline),
    row<&handlers::launch_profile, "id">("launch_profile", Pool, "launch_profile"),
    row<&handlers::restart_profile, "id">("restart_profile", Pool, "restart_profile"),
    row<&handlers::stop_profile, "id">("stop_profile", Pool, "stop_profile"),
    row<&handlers::list_running_instances>("list_running_instances", Inline),
    row<&handlers::reveal_path, "path">("reveal_path", Inline),
    row<&handlers::open_external, "url">("open_external", Inline),
    row<&handlers::reset_profile_login, "id">("reset_profile_login", Pool, "reset_profile_login"),
    row<&handlers::purge_profile_cache, "id">("purge_profile_cache", Pool, "purge"),
    row<&handlers::purge_all_caches>("purge_all_caches", Pool, "purge"),
    row<&handlers::profile_data_size, "id">("profile_data_size", Pool, "data_size"),
    row<&handlers::create_data_dir, "id">("create_data_dir", Pool, "create_data_dir"),
    row<&handlers::list_history>("list_history", Inline),
    row<&handlers::clear_history>("clear_history", Inline),
    row<&handlers::app_metadata>("app_metadata", Inline),
    row<&handlers::diagnostics>("diagnostics", Inline),
    row<&handlers::list_profile_commands>("list_profile_commands", Inline),
    row<&handlers::list_login_backups, "id">("list_login_backups", Pool, "login_backups"),
    row<&handlers::restore_login_backup, "id", "backupPath">("restore_login_backup", Pool, "login_backups"),
    row<&handlers::delete_login_backup, "id", "backupPath">("delete_login_backup", Pool, "login_backups"),
    row<&handlers::login_backups_size>("login_backups_size", Pool, "login_backups"),
    row<&handlers::set_shared_setup, "id", "enabled">("set_shared_setup", Ordered, "set_shared_setup"),
    row<&handlers::shared_setup_status, "id">("shared_setup_status", Pool, "shared_setup"),
    row<&handlers::use_shared_item, "id", "item">("use_shared_item", Pool, "shared_setup"),
    row<&handlers::global_shortcuts_status>("global_shortcuts_status", Inline),
    row<&handlers::folder_bindings, "id">("folder_bindings", Pool, "folder_bindings"),
    row<&handlers::bind_folder, "id", "folder">("bind_folder", Ordered, "bind_folder"),
    row<&handlers::unbind_folder, "id", "folder">("unbind_folder", Ordered, "unbind_folder"),
    row<&handlers::set_start_folder, "id", "folder">("set_start_folder", Ordered, "set_start_folder"),
    row<&handlers::profile_usage, "id">("profile_usage", Pool, "profile_usage"),
};

}  // namespace

// The span covers a constant array that lives for the whole program, so callers may keep it and
// pointers to its rows.
std::span<const CommandEntry> command_table() { return kCommands; }

// Examples: rename_profile gives "{id, name}", profile_usage "{id?}", a command without arguments
// "{}", and create_profile "{args: {appKind, name, color, importDefaultData}}", since its one
// argument is an object whose fields the caller has to know.
std::string CommandEntry::arguments() const {
  std::string out = "{";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i].name;
    if (args[i].type == ArgType::CreateProfile) out += ": " + std::string(decode::kCreateProfileFields);
    if (!args[i].required) out += "?";
  }
  return out + "}";
}

std::string command_help_text() {
  std::string out = "commands (arguments as one JSON object):\n";
  for (const auto& e : kCommands) {
    out += "  " + std::string(e.name);
    // Pads the name to 26 columns: list_profiles has 13 characters and gets 13 spaces. The size
    // test comes first because the subtraction is unsigned and would wrap for a longer name, which
    // gets a single space instead.
    out.append(e.name.size() < 26 ? 26 - e.name.size() : 1, ' ');
    out += e.arguments() + "\n";
  }
  out += "events (written to standard error as \"event NAME PAYLOAD\"):\n";
  for (const auto& e : kEvents) {
    out += "  " + std::string(e.name);
    // The same width as for the commands, so both lists line up: tray-action has 11 characters and
    // gets 15 spaces.
    out.append(e.name.size() < 26 ? 26 - e.name.size() : 1, ' ');
    out += std::string(e.payload) + "\n";
  }
  return out;
}

const CommandEntry* find_command(std::string_view name) {
  // Exact, case-sensitive comparison of the whole name.
  for (const auto& e : kCommands)
    if (e.name == name) return &e;
  // An unknown name is an ordinary outcome, so callers must check for null before they use the
  // row.
  return nullptr;
}

}  // namespace velmora
