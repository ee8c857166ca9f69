#pragma once
// The profile operations: each takes the locks it needs through the context.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/app_ctx.h"

namespace velmora {

class ShellPort;

struct CreateProfileArgs {
  AppKind app_kind = AppKind::Claude;
  std::string name;
  ProfileColor color = ProfileColor::Orange;
  bool import_default_data = false;
};

[[nodiscard]] Result<std::vector<Profile>> list_profiles(AppCtx& ctx);  // running flags filled
// The store part of create. `import_progress` hears (copied, total) bytes while the official
// data is copied.
[[nodiscard]] Result<Profile> create_profile(AppCtx& ctx, const CreateProfileArgs& args,
                                             const std::function<void(std::uint64_t, std::uint64_t)>& import_progress = {});
// The create_profile command: the store part between the "profile-import-busy" events of an
// import (sent whatever the outcome, so the page never stays busy), its progress events, and
// the tray's refresh once the profile is there.
[[nodiscard]] Result<Profile> create_profile(AppCtx& ctx, ShellPort& shell, const CreateProfileArgs& args);
// Stops a running import at its next file or chunk: its copy is removed and no profile is
// created (its create_profile fails with "import cancelled"). Nothing when none runs.
void cancel_import(AppCtx& ctx);
[[nodiscard]] Result<Profile> rename_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, std::string_view name);
[[nodiscard]] Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color);
[[nodiscard]] Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data);
[[nodiscard]] Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids);

}  // namespace velmora
