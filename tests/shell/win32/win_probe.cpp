// Asks the running shell's window what the Win32 shell tests check, from another process:
//   visible        "1", "0", or "none" when there is no window
//   close          the window's close button (WM_CLOSE)
//   foreground     "1" when the window is the foreground one
//   shrink         asks the window to be 100x100 pixels; prints its size then and the work
//                  area of its monitor: "W H WORK_W WORK_H"
//   taskbar-created  sends the window "TaskbarCreated", as Explorer does after a restart or
//                  a taskbar DPI change
//   hold-chord K   holds Shift+Win+K as another program would: "held" (or "refused N"),
//                  then keeps it until its standard input closes
//   press-stop-button ID
//                  clicks button ID of the start-up's task dialog ("Velmora cannot start")
//                  as the user would (TDM_CLICK_BUTTON): "pressed", or "none" without one
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr wchar_t kMainWindowClass[] = L"Velmora.MainWindow";
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* what = argv[1];
  HWND window = ::FindWindowW(kMainWindowClass, nullptr);
  if (std::strcmp(what, "visible") == 0) {
    std::puts(window ? (::IsWindowVisible(window) ? "1" : "0") : "none");
    return 0;
  }
  if (std::strcmp(what, "foreground") == 0) {
    std::puts(window && ::GetForegroundWindow() == window ? "1" : "0");
    return 0;
  }
  if (std::strcmp(what, "close") == 0) {
    if (!window) return 1;
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(what, "press-stop-button") == 0 && argc == 3) {
    HWND dialog = ::FindWindowW(nullptr, L"Velmora cannot start");
    if (!dialog) {
      std::puts("none");
      return 1;
    }
    constexpr UINT kClickButton = WM_USER + 102;  // TDM_CLICK_BUTTON
    ::PostMessageW(dialog, kClickButton, static_cast<WPARAM>(std::atoi(argv[2])), 0);
    std::puts("pressed");
    return 0;
  }
  if (std::strcmp(what, "shrink") == 0) {
    if (!window) return 1;
    ::SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{};
    ::GetWindowRect(window, &r);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    std::printf("%ld %ld %ld %ld\n", r.right - r.left, r.bottom - r.top, info.rcWork.right - info.rcWork.left,
                info.rcWork.bottom - info.rcWork.top);
    return 0;
  }
  if (std::strcmp(what, "taskbar-created") == 0) {
    if (!window) return 1;
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return 0;
  }
  if (std::strcmp(what, "hold-chord") == 0 && argc == 3) {
    if (!::RegisterHotKey(nullptr, 1, MOD_SHIFT | MOD_WIN | MOD_NOREPEAT, static_cast<UINT>(argv[2][0]))) {
      std::printf("refused %lu\n", ::GetLastError());
      return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char buf[16];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    return 0;
  }
  return 2;
}
