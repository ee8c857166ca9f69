#include "app/app_ctx.h"

namespace velmora {

Preferences preferences_snapshot(AppCtx& ctx) {
  auto prefs = lock_recovering(ctx.preferences);
  return *prefs;
}

void record_history(AppCtx& ctx, HistoryKind kind, std::optional<std::string> profile_name, std::string message) {
  auto log = lock_recovering(ctx.history);
  log->push(HistoryEntry{now_utc(), kind, std::move(profile_name), std::move(message)});
}

}  // namespace velmora
