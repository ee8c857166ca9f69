#pragma once
// Replacing the preferences, and the in-memory history.
#include <vector>

#include "app/app_ctx.h"

namespace velmora {

class ShellPort;

// The preferences as they stand, remembered as what the page last saw.
[[nodiscard]] Preferences get_preferences(AppCtx& ctx);
// `next` is a whole record (as the page sends it); only the keys that differ from what the
// sender last saw are applied to the file's current record, under its lock. A failed save
// leaves memory and the file as they were. Turning start at login on or off writes or
// removes the login entry first.
[[nodiscard]] Result<Preferences> update_preferences(AppCtx& ctx, ShellPort& shell, const Preferences& next);

[[nodiscard]] std::vector<HistoryEntry> history_newest_first(AppCtx& ctx);
void clear_history(AppCtx& ctx);

}  // namespace velmora
