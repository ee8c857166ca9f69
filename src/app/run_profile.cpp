#include "app/run_profile.h"
#include "model/text_path.h"

#include <system_error>

#include "app/profile_edit.h"
#include "app/shared_setup_ops.h"
#include "app/shell_port.h"
#include "base/ascii.h"
#include "catalog/discovery.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "process/launch.h"

namespace velmora {
namespace {

std::string qualified(const Profile& p) { return std::string(wire_name(p.app_kind)) + "/" + p.name; }

std::string candidate_lines(const std::vector<const Profile*>& list) {
  std::string out;
  for (const Profile* p : list) out += "\n  " + qualified(*p) + "  (" + to_string(p->id) + ")";
  return out;
}

bool starts_with_folded(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && ascii_iequal(name.substr(0, prefix.size()), prefix);
}

}  // namespace

Result<Profile> find_profile_by_text(const std::vector<Profile>& profiles, std::string_view text) {
  if (text.empty()) return fail(AppError::of<Err::NoProfileGiven>());
  if (auto id = parse_uuid(text)) {
    for (const auto& p : profiles)
      if (p.id == *id) return p;
  }
  // "KIND/NAME" only when the part before the slash is a kind: names may hold slashes.
  std::optional<AppKind> kind;
  std::string_view kind_name;
  if (auto slash = text.find('/'); slash != std::string_view::npos) {
    kind = parse_app_kind(ascii_lower(text.substr(0, slash)));
    kind_name = text.substr(slash + 1);
  }
  auto matches = [&](auto&& same) {
    std::vector<const Profile*> out;
    for (const auto& p : profiles)
      if (same(p.name, text) || (kind && p.app_kind == *kind && !kind_name.empty() && same(p.name, kind_name))) out.push_back(&p);
    return out;
  };
  for (auto found : {matches(names_clash), matches(starts_with_folded)}) {
    if (found.size() == 1) return *found.front();
    if (found.size() > 1) return fail(AppError::of<Err::ProfileAmbiguous>(text, std::to_string(found.size()), candidate_lines(found)));
  }
  if (profiles.empty()) return fail(AppError::of<Err::NoProfiles>(text));
  std::vector<const Profile*> all;
  for (const auto& p : profiles) all.push_back(&p);
  return fail(AppError::of<Err::NoProfileMatches>(text, candidate_lines(all)));
}

Result<Profile> resolve_profile_text(AppCtx& ctx, std::string_view text) {
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  return find_profile_by_text(snapshot->profiles, text);
}

Result<std::optional<ExecPlan>> run_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, const std::vector<std::string>& args) {
  // The probe (a program's --version may take seconds) runs with no lock held; the launch is
  // then recorded through the same locked edit as every other change.
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  const auto index = find_profile(*snapshot, id);
  if (!index) return fail(AppError::profile_not_found());
  const Profile* found = &snapshot->profiles[*index];
  // As for a launch: a relative or broad dataDir would put a login wherever it points.
  if (auto dir = checked_data_dir(found->name, found->data_dir, snapshot->home); !dir) return fail(dir.error());
  refresh_shared_setup(ctx, *snapshot, *found);

  auto app = resolve_installed_app(found->app_kind);
  if (!app) return fail(app.error());
  // Owner-only, as a launch makes them: the folders will hold a login.
  if (auto st = platform::create_private_directories(text_path(found->data_dir)); !st) return fail(st.error().about(found->data_dir));
  if (auto home = home_path(found->app_kind, text_path(found->data_dir))) {
    if (auto st = platform::create_private_directories(*home); !st) return fail(st.error().about(path_text(*home)));
  }

  std::optional<ExecPlan> plan;
  if (is_cli(found->app_kind)) {
    plan = ExecPlan{app->app_path, args, isolation_env(*found)};
  } else {
    std::vector<std::string> argv{std::string(platform::kDataDirSwitch) + found->data_dir};
    argv.insert(argv.end(), args.begin(), args.end());
    if (auto st = platform::spawn_detached(text_path(app->app_path), argv, isolation_env(*found)); !st) return fail(st.error());
  }

  // For a console tool the books are kept before the exec, which leaves no later moment.
  auto st = edit_profile(ctx, id,
                         [&](Profile& p) -> Status {
                           p.last_launched_at = now_utc();
                           return {};
                         },
                         {.refresh_commands = false});
  if (!st) return fail(st.error());
  record_history(ctx, HistoryKind::Launched, found->name, "launched from the terminal", "launched-terminal");
  (void)edit_preferences(ctx, [&](Preferences& prefs) -> Status {
    prefs.last_launched_profile_id = to_string(id);
    return {};
  });
  shell.refresh_tray_menu();
  return plan;
}

Status exec_plan(const ExecPlan& plan) { return platform::exec_replace(plan.program, plan.args, plan.env); }

}  // namespace velmora
