#include "app/wrapper_ops.h"

#include "app/profile_command_ops.h"
#include "catalog/discovery.h"
#include "model/path_guard.h"
#include "store/persistence.h"

namespace velmora {
namespace {

// The launcher of one profile for the installation found now.
Result<fs::path> write_profile_wrapper(const Profile& profile, const fs::path& wrappers_root, const fs::path& home) {
  // A launcher carries the data folder: the same check as a launch, before anything is written.
  if (auto dir = checked_data_dir(profile.name, profile.data_dir, home); !dir) return fail(dir.error());
  auto app = resolve_installed_app(profile.app_kind);
  if (!app) return fail(app.error());
  return write_wrapper_files(plan_wrapper(profile, *app, wrappers_root));
}

}  // namespace

Result<std::string> generate_wrapper(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  auto file_lock = lock_profiles(*store);
  if (!file_lock) return fail(file_lock.error());
  const auto index = find_profile(*store, id);
  if (!index) return fail(AppError::profile_not_found());
  auto path = write_profile_wrapper(store->profiles[*index], store->roots.wrappers_root, store->home);
  if (!path) return fail(path.error());
  const std::string text = path_text(*path);
  Profile& profile = store->profiles[*index];
  profile.generated_app_path = text;
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  refresh_profile_commands(ctx, *store);
  record_history(ctx, HistoryKind::WrapperGenerated, profile.name, "wrapper at " + text);
  return text;
}

Result<RegenerateResult> regenerate_all_wrappers(AppCtx& ctx, std::optional<AppKind> kind) {
  auto store = lock_recovering(ctx.profile_store);
  auto file_lock = lock_profiles(*store);
  if (!file_lock) return fail(file_lock.error());
  if (auto st = reload_profiles(*store); !st) return fail(st.error());
  RegenerateResult result;
  for (std::size_t i = 0; i < store->profiles.size(); ++i) {
    if (kind && store->profiles[i].app_kind != *kind) continue;
    auto path = write_profile_wrapper(store->profiles[i], store->roots.wrappers_root, store->home);
    if (!path) {
      result.failed.push_back(store->profiles[i].name + ": " + path.error().message());
      continue;
    }
    store->profiles[i].generated_app_path = path_text(*path);
    // A store that cannot be saved ends the batch; launchers already written stay.
    if (auto st = save_profiles(*store); !st) return fail(st.error());
    result.succeeded.push_back(store->profiles[i].name);
  }
  refresh_profile_commands(ctx, *store);
  record_history(ctx, HistoryKind::WrapperGenerated, std::nullopt,
                 "batch regenerated " + std::to_string(result.succeeded.size()) + " wrapper(s)");
  return result;
}

}  // namespace velmora
