#include "app/preferences_ops.h"

#include "app/profile_command_ops.h"
#include "app/shell_port.h"
#include "platform/desktop.h"
#include "store/persistence.h"

namespace velmora {

Result<Preferences> update_preferences(AppCtx& ctx, ShellPort& shell, const Preferences& next) {
  const Preferences before = preferences_snapshot(ctx);
  // The login entry first: when it cannot be written, the switch stays as it was.
  if (before.start_at_login != next.start_at_login) {
    if (auto st = platform::set_start_at_login(next.start_at_login); !st) return fail(st.error());
  }
  Status saved;
  {
    auto prefs = lock_recovering(ctx.preferences);
    // The whole set is replaced, so nothing needs reading first; the lock keeps another
    // process's save from interleaving with this one.
    auto file_lock = lock_owned_file(ctx.preferences_path);
    *prefs = next;
    saved = file_lock ? save_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp) : Status(fail(file_lock.error()));
  }
  if (before.global_shortcuts_enabled != next.global_shortcuts_enabled) shell.apply_global_shortcuts(next.global_shortcuts_enabled);
  if (before.profile_commands_enabled != next.profile_commands_enabled) apply_profile_commands_preference(ctx);
  if (!saved) return fail(saved.error());
  return next;
}

std::vector<HistoryEntry> history_newest_first(AppCtx& ctx) { return lock_recovering(ctx.history)->newest_first(); }

void clear_history(AppCtx& ctx) { lock_recovering(ctx.history)->clear(); }

}  // namespace velmora
