#include "app/preferences_ops.h"

#include "app/profile_command_ops.h"
#include "app/profile_edit.h"
#include "app/shared_setup_ops.h"
#include "app/shell_port.h"
#include "platform/desktop.h"
#include "store/preferences_file.h"

namespace velmora {

Preferences get_preferences(AppCtx& ctx) {
  auto prefs = lock_recovering(ctx.preferences);
  refresh_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp);
  ctx.preferences_sent = *prefs;
  return *prefs;
}

namespace {

// The keys whose value in `request` differs from what its sender last saw take the request's
// value; every other key keeps what the file holds now, so a change saved meanwhile by
// another process (or another key's earlier save) survives.
Result<Preferences> merged(const Preferences& current, const Preferences& seen, const Preferences& request) {
  json out = preferences_to_json(current);
  const json was = preferences_to_json(seen);
  const json asked = preferences_to_json(request);
  for (auto it = asked.begin(); it != asked.end(); ++it) {
    const auto before = was.find(it.key());
    if (before == was.end() || *before != *it) out[it.key()] = *it;
  }
  return preferences_from_json(out);
}

}  // namespace

Result<Preferences> update_preferences(AppCtx& ctx, ShellPort& shell, const Preferences& next) {
  Preferences before;
  auto saved = edit_preferences(ctx, [&](Preferences& current) -> Status {
    before = current;
    auto result = merged(current, ctx.preferences_sent.value_or(current), next);
    if (!result) return fail(result.error());
    // The login entry first: when it cannot be written, the switch stays as it was.
    if (before.start_at_login != result->start_at_login) {
      if (auto st = platform::set_start_at_login(result->start_at_login); !st) return st;
    }
    current = *result;
    return {};
  });
  if (!saved) return fail(saved.error());
  {
    auto prefs = lock_recovering(ctx.preferences);
    ctx.preferences_sent = *saved;
  }
  if (before.global_shortcuts_enabled != saved->global_shortcuts_enabled) shell.apply_global_shortcuts(saved->global_shortcuts_enabled);
  if (before.profile_commands_enabled != saved->profile_commands_enabled) apply_profile_commands_preference(ctx);
  // Profiles that use the shared setup follow a new choice of items now, not at next launch.
  if (before.shared_items != saved->shared_items) {
    if (auto snapshot = profiles_snapshot(ctx))
      for (const auto& p : snapshot->profiles) refresh_shared_setup(ctx, *snapshot, p);
  }
  return *saved;
}

std::vector<HistoryEntry> history_newest_first(AppCtx& ctx) { return lock_recovering(ctx.history)->newest_first(); }

void clear_history(AppCtx& ctx) { lock_recovering(ctx.history)->clear(); }

}  // namespace velmora
