#pragma once
// Keeping the per-profile commands in line with the profile list and the preference.
#include "app/app_ctx.h"
#include "wrapper/profile_commands.h"

namespace velmora {

// The folder of the commands (~/.local/bin on Linux).
[[nodiscard]] fs::path profile_commands_folder();
// The velmoractl the commands run: the one beside this program, else the one on PATH.
// Only an absolute path will do: a relative one (from an empty or relative PATH entry, or
// the bare name when none was found) is returned as it is and the sync refuses it.
[[nodiscard]] fs::path velmoractl_program();

// Called by the operations that write or remove wrappers, with the store lock held and
// after the list changed. Does nothing while the preference is off. Best effort: what
// fails is reported on stderr and never fails the operation.
void refresh_profile_commands(AppCtx& ctx, const ProfileStore& store);
// After the preference changed: writes the commands when on, removes Velmora's when off.
// Takes the store lock; the preferences lock must not be held.
void apply_profile_commands_preference(AppCtx& ctx);

// For Settings: the folder, whether the preference is on, why no command can be written
// (or null), and each command with its state and what blocks it.
[[nodiscard]] json profile_commands_json(AppCtx& ctx);

}  // namespace velmora
