#pragma once
// A start-up that has to stop says why on screen, not only on standard error: someone who
// started Velmora from the desktop's menu would otherwise see nothing happen.
#include <memory>

namespace velmora {
struct AppCtx;
}  // namespace velmora

namespace velmora::shell {

// Steps 1-8. On a fatal stop with a display, a dialog gives the reason and the file's path
// and offers to open its folder, to keep a copy of a damaged list and start empty, or to
// quit; quitting (or having no display) ends the process as before: the reason on standard
// error, status 101.
[[nodiscard]] std::unique_ptr<AppCtx> start_backend_or_explain();

}  // namespace velmora::shell
