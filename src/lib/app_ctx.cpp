/*
 * Copies the preferences under their lock, which is released on return.
 */
#include "lib/app_ctx.h"

namespace velmora {

Preferences preferences_snapshot(AppCtx& ctx) {
  auto prefs = lock_recovering(ctx.preferences);
  return *prefs;
}

}  // namespace velmora
