#pragma once
// The one way the back-end changes profiles.json and preferences.json: take the file's lock
// (bounded wait), then the memory's mutex for a short step, bring the copy up to date when
// another process wrote the file, apply the change, save, release. A change or a save that
// fails puts the memory back as it was, so memory always equals what the reply said.
// Slow work (a copy, a tree walk, a program start, a probe) belongs before the edit, on a
// snapshot, with its outcome committed here; the few steps that must happen under the lock
// (moving a folder into or out of place) are short renames.
#include <functional>
#include <optional>

#include "app/app_ctx.h"

namespace velmora {

// The list as it stands now (read again when another process changed it), under the mutex
// for as long as the copy takes.
[[nodiscard]] Result<ProfileStore> profiles_snapshot(AppCtx& ctx);
// One profile of that snapshot, with the list it was found in (for its roots and home);
// ProfileNotFound when it is not listed.
struct ProfileSnapshot {
  ProfileStore store;
  Profile profile;
};
[[nodiscard]] Result<ProfileSnapshot> profile_snapshot(AppCtx& ctx, const Uuid& id);

struct EditOptions {
  // After a save, the per-profile commands follow the list (a change of name, a new or
  // removed profile, a new wrapper); a change they do not show needs none.
  bool refresh_commands = true;
};

// `change` edits the list; its error leaves everything as it was.
[[nodiscard]] Status edit_profiles(AppCtx& ctx, const std::function<Status(ProfileStore&)>& change, EditOptions options = {});
// The same for the one profile `id` (ProfileNotFound when it is not listed); the profile as
// saved.
[[nodiscard]] Result<Profile> edit_profile(AppCtx& ctx, const Uuid& id, const std::function<Status(Profile&)>& change,
                                           EditOptions options = {});

// The same for preferences.json; returns the preferences as saved.
[[nodiscard]] Result<Preferences> edit_preferences(AppCtx& ctx, const std::function<Status(Preferences&)>& change);

}  // namespace velmora
