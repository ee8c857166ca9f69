#pragma once
// Replacing the preferences, and the in-memory history.
#include <vector>

#include "app/app_ctx.h"

namespace velmora {

class ShellPort;

// Replaces the record in memory and saves it. The in-memory record is the one in force even
// when the file could not be written, so the shortcuts follow it either way. Turning start
// at login on or off writes or removes the login entry first.
[[nodiscard]] Result<Preferences> update_preferences(AppCtx& ctx, ShellPort& shell, const Preferences& next);

[[nodiscard]] std::vector<HistoryEntry> history_newest_first(AppCtx& ctx);
void clear_history(AppCtx& ctx);

}  // namespace velmora
