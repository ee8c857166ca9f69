#include "app/wrapper_ops.h"

#include "app/profile_edit.h"
#include "app/start_folder.h"
#include "catalog/discovery.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "store/wrapper_removal.h"

namespace velmora {
namespace {

// The wrapper of one profile for the installation found now.
Result<fs::path> write_profile_wrapper(AppCtx& ctx, const Profile& profile, const fs::path& wrappers_root, const fs::path& home) {
  // A wrapper carries the data folder: the same check as a launch, before anything is written.
  if (auto dir = checked_data_dir(profile.name, profile.data_dir, home); !dir) return fail(dir.error());
  auto app = resolve_installed_app(profile.app_kind);
  if (!app) return fail(app.error());
  // A start folder that is gone stays in the wrapper, which then says so when it is opened
  // rather than starting the tool somewhere else.
  const auto start = start_folder_for(ctx, profile).value_or(profile.start_folder);
  return write_wrapper_files(plan_wrapper(profile, *app, wrappers_root, start));
}

}  // namespace

Result<std::string> generate_wrapper(AppCtx& ctx, const Uuid& id) {
  // The probe and the writing run on a snapshot; only the wrapper's path is committed.
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  const auto index = find_profile(*snapshot, id);
  if (!index) return fail(AppError::profile_not_found());
  auto path = write_profile_wrapper(ctx, snapshot->profiles[*index], snapshot->roots.wrappers_root, snapshot->home);
  if (!path) return fail(path.error());
  const std::string text = path_text(*path);
  std::string name;
  std::optional<std::string> superseded;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    const auto at = find_profile(store, id);
    if (!at) return fail(AppError::profile_not_found());
    superseded = record_wrapper(store.profiles, *at, text);
    name = store.profiles[*at].name;
    return {};
  });
  if (!st) return fail(st.error());
  if (superseded) remove_wrapper(*superseded, snapshot->roots.wrappers_root, snapshot->profiles[*index].app_kind);
  record_history(ctx, HistoryKind::WrapperGenerated, name, "wrapper at " + text, "wrapper-at", {text});
  return text;
}

Result<RegenerateResult> regenerate_all_wrappers(AppCtx& ctx, std::optional<AppKind> kind) {
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  RegenerateResult result;
  std::vector<std::pair<Uuid, std::string>> written;
  for (const auto& profile : snapshot->profiles) {
    if (kind && profile.app_kind != *kind) continue;
    auto path = write_profile_wrapper(ctx, profile, snapshot->roots.wrappers_root, snapshot->home);
    if (!path) {
      result.failed.push_back(profile.name + ": " + path.error().message());
      continue;
    }
    written.emplace_back(profile.id, path_text(*path));
    result.succeeded.push_back(profile.name);
  }
  // One save for the batch; a profile deleted meanwhile stays deleted. A store that cannot
  // be saved fails the batch; wrappers already written stay.
  std::vector<std::pair<AppKind, std::string>> superseded;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    superseded.clear();
    for (const auto& [id, text] : written)
      if (auto at = find_profile(store, id))
        if (auto old = record_wrapper(store.profiles, *at, text)) superseded.emplace_back(store.profiles[*at].app_kind, std::move(*old));
    return {};
  });
  if (!st) return fail(st.error());
  for (const auto& [k, old] : superseded) remove_wrapper(old, snapshot->roots.wrappers_root, k);
  record_history(ctx, HistoryKind::WrapperGenerated, std::nullopt,
                 "batch regenerated " + std::to_string(result.succeeded.size()) + " wrapper(s)", "wrappers-regenerated",
                 {std::to_string(result.succeeded.size())});
  return result;
}

}  // namespace velmora
