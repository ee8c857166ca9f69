#pragma once
// The one way the back-end changes profiles.json and preferences.json: take the file's lock
// (bounded wait), then the memory's mutex for a short step, bring the copy up to date when
// another process wrote the file, apply the change, save, release. A change or a save that
// fails puts the memory back as it was, so memory always equals what the reply said.
// Nothing slow (a copy, a tree walk, a program start, a probe) runs inside: callers do that
// work first on a snapshot and commit its outcome here.
#include <functional>
#include <optional>

#include "app/app_ctx.h"

namespace velmora {

// The list as it stands now (read again when another process changed it), under the mutex
// for as long as the copy takes.
[[nodiscard]] Result<ProfileStore> profiles_snapshot(AppCtx& ctx);
// One profile of that snapshot; ProfileNotFound when it is not listed.
[[nodiscard]] Result<Profile> profile_snapshot(AppCtx& ctx, const Uuid& id);

// `change` edits the list; its error leaves everything as it was. After a save, the
// per-profile commands follow the list when `refresh_commands`.
[[nodiscard]] Status edit_profiles(AppCtx& ctx, const std::function<Status(ProfileStore&)>& change, bool refresh_commands = true);

// The same for preferences.json; returns the preferences as saved.
[[nodiscard]] Result<Preferences> edit_preferences(AppCtx& ctx, const std::function<Status(Preferences&)>& change);

}  // namespace velmora
