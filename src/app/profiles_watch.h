#pragma once
// The shell's watch over the profile list while the window is shown: instead of the page
// asking every few seconds, the back-end notices a change itself and the page is told.
#include "app/app_ctx.h"

namespace velmora {

// True when what list_profiles last answered no longer holds: the list file's stamp has
// changed (another process saved it) or the set of the profiles' running data folders
// differs (a profile's application started or ended; other programs' folders do not count). False before the first answer, which the page
// asks for itself. Costs a stat and the cached process listing; reads no file.
[[nodiscard]] bool listed_profiles_outdated(AppCtx& ctx);

}  // namespace velmora
