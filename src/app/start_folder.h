#pragma once
// Where a CLI profile started from the desktop works: its start folder, else the folder most
// recently bound to it. A console tool reads its working folder as the user's project, so it
// never starts in the home folder (the default account's ~/.claude/settings.json would apply
// there as the project's settings).
#include <optional>
#include <string>

#include "app/app_ctx.h"

namespace velmora {

class ShellPort;

// The profile's stored start folder (an error when it no longer exists), else its most
// recently bound folder that exists, else none.
[[nodiscard]] Result<std::optional<std::string>> start_folder_for(AppCtx& ctx, const Profile& profile);
// The same, for a launch from the desktop: a CLI profile with neither fails with a text that
// says how to choose one. Desktop kinds need none (nullopt).
[[nodiscard]] Result<std::optional<std::string>> launch_start_folder(AppCtx& ctx, const Profile& profile);
// Sets (an existing absolute folder) or clears (nullopt) a CLI profile's start folder; the
// profile's wrapper, when it has one, is written again to start there.
[[nodiscard]] Result<Profile> set_start_folder(AppCtx& ctx, ShellPort& shell, const Uuid& id, const std::optional<std::string>& folder);

}  // namespace velmora
