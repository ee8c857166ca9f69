#include "app/wrapper_ops.h"

#include "app/profile_edit.h"
#include "catalog/discovery.h"
#include "model/path_guard.h"
#include "model/text_path.h"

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
  // The probe and the writing run on a snapshot; only the launcher's path is committed.
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  auto path = write_profile_wrapper(found->profile, found->store.roots.wrappers_root, found->store.home);
  if (!path) return fail(path.error());
  const std::string text = path_text(*path);
  auto saved = edit_profile(ctx, id, [&](Profile& p) -> Status {
    p.generated_app_path = text;
    return {};
  });
  if (!saved) return fail(saved.error());
  record_history(ctx, HistoryKind::WrapperGenerated, saved->name, "wrapper at " + text);
  return text;
}

Result<RegenerateResult> regenerate_all_wrappers(AppCtx& ctx, std::optional<AppKind> kind) {
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  RegenerateResult result;
  std::vector<std::pair<Uuid, std::string>> written;
  for (const auto& profile : snapshot->profiles) {
    if (kind && profile.app_kind != *kind) continue;
    auto path = write_profile_wrapper(profile, snapshot->roots.wrappers_root, snapshot->home);
    if (!path) {
      result.failed.push_back(profile.name + ": " + path.error().message());
      continue;
    }
    written.emplace_back(profile.id, path_text(*path));
    result.succeeded.push_back(profile.name);
  }
  // One save for the batch; a profile deleted meanwhile stays deleted. A store that cannot
  // be saved fails the batch; launchers already written stay.
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    for (const auto& [id, text] : written)
      if (auto at = find_profile(store, id)) store.profiles[*at].generated_app_path = text;
    return {};
  });
  if (!st) return fail(st.error());
  record_history(ctx, HistoryKind::WrapperGenerated, std::nullopt,
                 "batch regenerated " + std::to_string(result.succeeded.size()) + " wrapper(s)");
  return result;
}

}  // namespace velmora
