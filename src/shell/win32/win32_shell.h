#pragma once
// The Win32 desktop shell: main window hosting the page (WebView2), bridge, tray,
// hot keys, close-to-tray and the shell's own operations, composed once.
#include <windows.h>

#include "shell/shell_config.h"

namespace velmora {
struct AppCtx;
class WorkerPool;
}  // namespace velmora

namespace velmora::shell::win32 {

// The main window's class: a later start finds the running one by it.
inline constexpr wchar_t kMainWindowClass[] = L"Velmora.MainWindow";
// WM_COPYDATA's dwData of a later start's request to show the window.
inline constexpr ULONG_PTR kShowRequest = 0x56534857;  // "VSHW"

// Builds the window, page host, tray and hot keys and runs the message loop. Returns the
// process exit status; a failure to build the shell is a fatal stop (status 101).
[[nodiscard]] int run_win32_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config);

// Lets a new instance start while this one is still ending (the restart after an update).
void release_single_instance();
// Holds the claim again after a restart that could not start the new instance.
void take_single_instance_back();

}  // namespace velmora::shell::win32
