/*
 * Starts applications, either bound to a profile or plain. Each start function picks its route by
 * kind: command-line tools open in a terminal, desktop applications are spawned detached. A
 * profile start adds the isolation variables, and for desktop kinds the data directory switch too.
 */
#include "process/launch.h"
#include "model/text_path.h"

#include "platform/env.h"
#include "platform/launchers.h"
#include "platform/terminal.h"

namespace velmora {

platform::EnvVars isolation_env(const Profile& p) { return profile_variables(p.app_kind, text_path(p.data_dir)); }

std::optional<std::string> login_override_var(AppKind kind) {
  for (std::string_view var : facts(kind).login_override_vars) {
    auto value = platform::env_var(std::string(var));
    // A variable that is set but empty does not count, and the first match in the table's order is
    // the one reported.
    if (value && !value->empty()) return std::string(var);
  }
  return std::nullopt;
}

std::string login_override_line(const std::string& var, const std::string& profile_name) {
  return "[velmora] " + var + " is set in this environment and overrides the login of profile " + profile_name;
}

// start_folder takes effect only for command-line kinds; the desktop branch ignores it.
Status start_directly(const Profile& profile, const InstalledApp& app, const std::optional<std::string>& start_folder) {
  if (is_cli(profile.app_kind)) {
    // The variable travels in the environment and the title as its own argument, so
    // neither the name nor any path is ever read as shell syntax.
    std::optional<fs::path> start;
    if (start_folder) start = text_path(*start_folder);
    return platform::open_in_terminal(platform::quote_for_terminal(app.app_path), "Velmora - " + profile.name, isolation_env(profile),
                                      start);
  }
  // Switch and folder form one argument, so a space in the path does not split it.
  return platform::spawn_detached(text_path(app.app_path), {std::string(platform::kDataDirSwitch) + profile.data_dir},
                                  isolation_env(profile));
}

Status start_official(const InstalledApp& app) {
  if (is_cli(app.kind)) return platform::open_in_terminal(platform::quote_for_terminal(app.app_path), std::string(display_name(app.kind)));
  return platform::spawn_detached(text_path(app.app_path), {});
}

}  // namespace velmora
