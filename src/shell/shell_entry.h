#pragma once
// What a desktop shell provides to the program's entry (src/shell/main.cpp), which is the
// same for every shell: options, the back-end's start-up, the configuration, the worker
// pool. The GTK shell fills it in under gtk/, the Win32 shell under win32/; a build links
// exactly one of them. docs/shell.md lists the whole contract.
#include <memory>

#include "shell/shell_config.h"

namespace velmora {
struct AppCtx;
class WorkerPool;
}  // namespace velmora

namespace velmora::shell {

// First in main, while it is the only thread: the environment the shell's toolkit and its
// child processes need, and where the "[velmora] " lines go.
void prepare_process();

// Before the back-end touches any file. True when another Velmora of this user runs and
// was asked to show its window (unless `hidden`, which only means "be running"): this
// process then exits 0.
[[nodiscard]] bool hand_over_to_running_instance(bool hidden);

// Steps 1-8 of the start-up. A fatal stop is explained on screen where the shell can, then
// ends the process with status 101.
[[nodiscard]] std::unique_ptr<AppCtx> start_backend_or_explain();

// Steps 11-13: window and page, tray, shortcuts, close-to-tray, then the event loop until
// the user quits. Returns the exit status; a shell that cannot be built is a fatal stop.
[[nodiscard]] int run_desktop_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config);

}  // namespace velmora::shell
