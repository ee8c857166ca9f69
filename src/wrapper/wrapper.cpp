#include "wrapper/wrapper.h"

#include <system_error>

#include "catalog/catalog.h"
#include "lib/app_ctx.h"
#include "store/history.h"
#include "store/persistence.h"

namespace velmora {

std::string safe_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': c = '-'; break;
      default: break;
    }
  }
  return out;
}

std::string base_name(AppKind kind, std::string_view name) {
  return std::string(kind_label(kind)) + " - " + safe_name(name);
}

fs::path wrapper_folder(const fs::path& wrappers_root, AppKind kind) { return wrappers_root / std::string(kind_folder(kind)); }

std::string wrapper_description(AppKind kind, std::string_view name) {
  return "Velmora \u2014 " + std::string(display_name(kind)) + " (" + std::string(name) + ")";
}

WrapperPlan plan_wrapper(const Profile& profile, const InstalledApp& app, const fs::path& wrappers_root) {
  const AppKind kind = profile.app_kind;
  const fs::path folder = wrapper_folder(wrappers_root, kind);
  const std::string base = base_name(kind, profile.name);

  WrapperPlan plan;
  plan.script_path = folder / (base + platform::launcher_script_extension());
  plan.shortcut_path = folder / (base + platform::shortcut_extension());
  plan.shortcut.working_dir = folder;
  plan.shortcut.description = wrapper_description(kind, profile.name);
  plan.shortcut.window_style = kind == AppKind::Codex ? 7 : 1;
  plan.shortcut.terminal = is_cli(kind);

  const auto& f = facts(kind);
  platform::LauncherScript script;
  script.data_dir = profile.data_dir;
  script.executable = app.app_path;
  script.desktop_app = !is_cli(kind);
  if (f.isolation_var) {
    script.variable = std::string(*f.isolation_var);
    script.home_path = path_text(*home_path(kind, fs::path(profile.data_dir)));
  }

  const std::string switch_arg = "--user-data-dir=" + profile.data_dir;
  // Claude needs no variable, so its shortcut starts the application itself, unless a
  // value cannot be written into a shortcut; then it hops through a script like the rest.
  const bool direct = kind == AppKind::Claude && platform::shortcut_can_hold(app.app_path) && platform::shortcut_can_hold(switch_arg);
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

Result<fs::path> generate_wrapper_files(const Profile& profile, const fs::path& wrappers_root) {
  auto app = resolve_installed_app(profile.app_kind);
  if (!app) return fail(app.error());
  const WrapperPlan plan = plan_wrapper(profile, *app, wrappers_root);

  std::error_code ec;
  fs::create_directories(plan.shortcut.working_dir, ec);
  if (ec) return fail(AppError::io_errno(ec.value()));

  if (plan.script) {
    auto text = platform::launcher_script_text(*plan.script);
    if (!text) return fail(text.error());
    if (auto st = platform::write_launcher_script(plan.script_path, *text); !st) return fail(st.error());
  }
  if (auto st = platform::create_shortcut(plan.shortcut_path, plan.shortcut); !st) return fail(st.error());
  return plan.shortcut_path;
}

Result<std::string> generate_wrapper(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  const auto index = find_profile(*store, id);
  if (!index) return fail(AppError::profile_not_found());
  auto path = generate_wrapper_files(store->profiles[*index], store->roots.wrappers_root);
  if (!path) return fail(path.error());
  const std::string text = path_text(*path);
  Profile& profile = store->profiles[*index];
  profile.generated_app_path = text;
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  record_history(ctx, HistoryKind::WrapperGenerated, profile.name, "wrapper at " + text);
  return text;
}

json regenerate_result_to_json(const RegenerateResult& r) {
  json j = json::object();
  j["succeeded"] = r.succeeded;
  j["failed"] = r.failed;
  return j;
}

Result<RegenerateResult> regenerate_all_wrappers(AppCtx& ctx, std::optional<AppKind> kind) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = reload_profiles(*store); !st) return fail(st.error());
  RegenerateResult result;
  for (std::size_t i = 0; i < store->profiles.size(); ++i) {
    if (kind && store->profiles[i].app_kind != *kind) continue;
    auto path = generate_wrapper_files(store->profiles[i], store->roots.wrappers_root);
    if (!path) {
      result.failed.push_back(store->profiles[i].name + ": " + path.error().message());
      continue;
    }
    store->profiles[i].generated_app_path = path_text(*path);
    // A store that cannot be saved ends the batch; launchers already written stay.
    if (auto st = save_profiles(*store); !st) return fail(st.error());
    result.succeeded.push_back(store->profiles[i].name);
  }
  record_history(ctx, HistoryKind::WrapperGenerated, std::nullopt,
                 "batch regenerated " + std::to_string(result.succeeded.size()) + " wrapper(s)");
  return result;
}

}  // namespace velmora
