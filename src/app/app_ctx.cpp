#include "app/app_ctx.h"

#include "store/preferences_file.h"

namespace velmora {

Preferences preferences_snapshot(AppCtx& ctx) {
  auto prefs = lock_recovering(ctx.preferences);
  // velmoractl may have changed the file; the rename that saves it makes reading it safe.
  refresh_preferences(ctx.preferences_path, *prefs, ctx.preferences_stamp);
  return *prefs;
}

void record_history(AppCtx& ctx, HistoryKind kind, std::optional<std::string> profile_name, std::string message, std::string event,
                    std::vector<std::string> parts) {
  auto log = lock_recovering(ctx.history);
  log->push(HistoryEntry{now_utc(), kind, std::move(profile_name), std::move(message), std::move(event), std::move(parts)});
}

}  // namespace velmora
