#pragma once
// The GTK 3 + WebKitGTK 4.1 desktop shell: main window, page, bridge, tray, shortcuts and
// the shell's own operations (updater, process control, window, clipboard).
#include "shell/shell_config.h"

namespace velmora {
struct AppCtx;
class WorkerPool;
}  // namespace velmora

namespace velmora::shell {

// Builds the window and the page, runs the set-up hook and the event loop. Returns the
// process exit status; a failure to build the shell is a fatal stop (status 101).
[[nodiscard]] int run_gtk_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config);

}  // namespace velmora::shell
