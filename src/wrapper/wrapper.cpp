#include "wrapper/wrapper.h"
#include "model/text_path.h"
#include "platform/files.h"

#include <system_error>

namespace velmora {

std::string safe_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '"':
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
      // cmd expands %VAR% (and !VAR! where delayed expansion is on) even inside the quotes
      // of a shortcut's "cmd /c" line: a wrapper's file name never holds them.
      case '%':
      case '!':
        c = '-';
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '-';
        break;
    }
  }
  return out;
}

std::string base_name(AppKind kind, std::string_view name, const Uuid& id) {
  std::string base = std::string(kind_label(kind)) + " - " + safe_name(name);
  // Names unique among a kind's profiles (compared without ASCII case, as Windows compares
  // file names) keep their own text; a name the file name could not keep as it is, or that
  // Windows would trim (a trailing dot or space), could meet another's, so it carries the
  // profile's short id.
  if (safe_name(name) != name || name.empty() || name.back() == '.' || name.back() == ' ') base += " (" + to_string(id).substr(0, 8) + ")";
  return base;
}

fs::path wrapper_folder(const fs::path& wrappers_root, AppKind kind) { return wrappers_root / std::string(kind_folder(kind)); }

// The name goes in unchanged, as this text is not used as a file name.
std::string wrapper_description(AppKind kind, std::string_view name) {
  return "Velmora \u2014 " + std::string(display_name(kind)) + " (" + std::string(name) + ")";
}

WrapperPlan plan_wrapper(const Profile& profile, const InstalledApp& app, const fs::path& wrappers_root,
                         const std::optional<std::string>& start_folder) {
  const AppKind kind = profile.app_kind;
  const KindFacts& f = facts(kind);
  const fs::path folder = wrapper_folder(wrappers_root, kind);
  const std::string base = base_name(kind, profile.name, profile.id);

  WrapperPlan plan;
  plan.script_path = folder / text_path(base + platform::wrapper_script_extension());
  plan.shortcut_path = folder / text_path(base + platform::shortcut_extension());
  const bool starts_in_folder = is_cli(kind) && start_folder.has_value();
  plan.shortcut.working_dir = !is_cli(kind) ? folder : starts_in_folder ? text_path(*start_folder) : platform::console_start_dir(folder);
  plan.shortcut.description = wrapper_description(kind, profile.name);
  plan.shortcut.window_style = f.window_style;
  plan.shortcut.terminal = is_cli(kind);
  platform::WrapperScript script;
  script.data_dir = profile.data_dir;
  script.executable = app.app_path;
  script.desktop_app = !is_cli(kind);
  if (f.isolation_var) {
    auto vars = profile_variables(kind, text_path(profile.data_dir));
    script.variable = vars.front().first;
    script.home_path = vars.front().second;
    script.more_vars.assign(vars.begin() + 1, vars.end());
  }
  if (starts_in_folder) script.start_dir = start_folder;

  const std::string switch_arg = std::string(platform::kDataDirSwitch) + profile.data_dir;
  // A desktop kind without a variable needs no script, so its shortcut starts the application
  // itself, unless a value cannot be written into a shortcut; then it hops through a script
  // like the rest.
  const bool direct =
      !is_cli(kind) && !f.isolation_var && platform::shortcut_can_hold(app.app_path) && platform::shortcut_can_hold(switch_arg);
  if (direct) {
    plan.shortcut.target = app.app_path;
    plan.shortcut.args = {switch_arg};
  } else {
    plan.script = std::move(script);
    const auto runner = platform::script_runner(plan.script_path);
    plan.shortcut.target = runner.program;
    plan.shortcut.args = runner.args;
  }
  return plan;
}

Result<fs::path> write_wrapper_files(const WrapperPlan& plan) {
  if (auto st = platform::create_shared_directories(plan.shortcut_path.parent_path()); !st) return fail(st.error());

  if (plan.script) {
    auto text = platform::wrapper_script_text(*plan.script);
    if (!text) return fail(text.error());
    if (auto st = platform::write_wrapper_script(plan.script_path, *text); !st) return fail(st.error());
  }
  if (auto st = platform::create_shortcut(plan.shortcut_path, plan.shortcut); !st) return fail(st.error());
  return plan.shortcut_path;
}

json regenerate_result_to_json(const RegenerateResult& r) {
  json j = json::object();
  j["succeeded"] = r.succeeded;
  j["failed"] = r.failed;
  return j;
}

}  // namespace velmora
