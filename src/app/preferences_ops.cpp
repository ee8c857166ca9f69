#include "app/preferences_ops.h"

#include "app/shell_port.h"
#include "store/persistence.h"

namespace velmora {

Result<Preferences> update_preferences(AppCtx& ctx, ShellPort& shell, const Preferences& next) {
  const Preferences before = preferences_snapshot(ctx);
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
  if (!saved) return fail(saved.error());
  return next;
}

std::vector<HistoryEntry> history_newest_first(AppCtx& ctx) { return lock_recovering(ctx.history)->newest_first(); }

void clear_history(AppCtx& ctx) { lock_recovering(ctx.history)->clear(); }

}  // namespace velmora
