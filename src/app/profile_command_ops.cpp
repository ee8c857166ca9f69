/*
 * Turns the profile list into a plan of commands for one folder, then either applies that plan or
 * describes it as JSON. Both ways use the same folder, planner and configuration label, so the
 * reported states match what a sync works from. The list is used under the store lock throughout:
 * refresh_profile_commands expects its caller to hold it, while the other two operations take it
 * themselves.
 */
#include "app/profile_command_ops.h"

#include "base/log.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/programs.h"
#include "platform/program_search.h"
#include "store/profiles_file.h"

namespace velmora {
namespace {

void sync_now(const ProfileStore& store, bool enabled) {
  const fs::path dir = profile_commands_folder();
  // With the preference off the plan is empty but the sync still runs, as that is what removes the
  // commands written earlier.
  const auto wanted = enabled ? plan_profile_commands(store.profiles, dir) : std::vector<ProfileCommand>{};
  const CommandSync sync = sync_profile_commands(wanted, dir, velmoractl_program(), configuration_label(store.roots.app_support_root));
  for (const auto& b : sync.blocked) log_line("profile command " + b.path.string() + " not written, blocked by " + b.by.string());
  for (const auto& f : sync.failures) log_line("profile command: " + f);
}

}  // namespace

fs::path profile_commands_folder() { return platform::profile_commands_dir(platform::home_dir().value_or(fs::path("/"))); }

fs::path velmoractl_program() {
  const fs::path name = "velmoractl";
  if (auto exe = platform::current_executable()) {
    // With the program's own suffix: velmoractl.exe beside velmora.exe on Windows.
    fs::path beside = exe->parent_path() / name;
    // Appends to the file name without a separator, so a program with no extension leaves the
    // plain name.
    beside += exe->extension();
    if (platform::is_regular_file(beside)) return beside;
  }
  if (auto found = platform::find_on_path(name.string())) return *found;  // relative when PATH's entry is
  return name;
}

void refresh_profile_commands(AppCtx& ctx, const ProfileStore& store) {
  // Returns without syncing an empty plan, so an ordinary edit removes nothing while the
  // preference is off; removal is left to apply_profile_commands_preference.
  if (!preferences_snapshot(ctx).profile_commands_enabled) return;
  sync_now(store, true);
}

void apply_profile_commands_preference(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  (void)refresh_profiles(*store);
  // Read once the store lock is held, so when two changes of the preference overlap, the last sync
  // to run uses the newest value.
  sync_now(*store, preferences_snapshot(ctx).profile_commands_enabled);
}

json profile_commands_json(AppCtx& ctx) {
  const bool enabled = preferences_snapshot(ctx).profile_commands_enabled;
  auto store = lock_recovering(ctx.profile_store);
  (void)refresh_profiles(*store);
  const fs::path dir = profile_commands_folder();
  const std::string configuration = configuration_label(store->roots.app_support_root);
  json commands = json::array();
  for (const auto& c : plan_profile_commands(store->profiles, dir)) {
    const auto blocker = command_blocker(c, dir, configuration);
    // A blocker settles the state alone and the file at c.path is not examined. Without one, a
    // Foreign file also reads as blocked, but with blockedBy null.
    const CommandFileState state = blocker ? CommandFileState::Foreign : command_file_state(c.path, configuration);
    json j = json::object();
    j["profileId"] = to_string(c.id);
    j["appKind"] = wire_name(c.kind);
    j["profileName"] = c.profile_name;
    j["command"] = c.command;
    j["path"] = path_text(c.path);
    j["state"] = state == CommandFileState::Ours ? "written" : state == CommandFileState::Foreign ? "blocked" : "missing";
    j["blockedBy"] = blocker ? json(path_text(*blocker)) : json(nullptr);
    commands.push_back(std::move(j));
  }
  json out = json::object();
  out["enabled"] = enabled;
  out["folder"] = path_text(dir);
  out["folderOnPath"] = platform::folder_on_path(dir);
  const fs::path ctl = velmoractl_program();
  // Only the form of the path counts: bin/velmoractl, from a relative PATH entry, gives the
  // message, while /usr/bin/velmoractl gives null.
  out["unavailable"] =
      ctl.is_absolute() ? json(nullptr)
                        : json("velmoractl was found only as '" + path_text(ctl) + "', not at an absolute path, so no command is written");
  out["commands"] = std::move(commands);
  return out;
}

}  // namespace velmora
