#pragma once
// The profile commands. Each takes the locks it needs through the context.
#include <vector>

#include "store/model.h"

namespace velmora {

struct AppCtx;
class ShellPort;

struct CreateProfileArgs {
  AppKind app_kind = AppKind::Claude;
  std::string name;
  ProfileColor color = ProfileColor::Orange;
  bool import_default_data = false;
};

[[nodiscard]] Result<std::string> normalize_profile_name(std::string_view raw);

// Import skip rules, exposed for tests.
[[nodiscard]] bool import_skips(const fs::path& relative);
[[nodiscard]] Status copy_default_data(const fs::path& source, const fs::path& target);

[[nodiscard]] Result<std::vector<Profile>> list_profiles(AppCtx& ctx);  // running flags filled
// The store part of create (steps 3-14); the command wraps it with the busy events.
[[nodiscard]] Result<Profile> create_profile(AppCtx& ctx, const CreateProfileArgs& args);
[[nodiscard]] Result<Profile> rename_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, std::string_view name);
[[nodiscard]] Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color);
[[nodiscard]] Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data);
[[nodiscard]] Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids);
// Pure ordering rule of reorder_profiles.
[[nodiscard]] std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids);

}  // namespace velmora
