#include "shell/win32/win32_shell.h"

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "app/tray_model.h"
#include "base/lock_recovering.h"
#include "base/log.h"
#include "base/worker_pool.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/programs.h"
#include "platform/windows/win32.h"
#include "shell/assets.h"
#include "shell/bench_marks.h"
#include "shell/bridge_protocol.h"
#include "shell/shell_config.h"
#include "shell/shell_core.h"
#include "shell/shell_operations.h"
#include "shell/update_service.h"
#include "shell/updater/install.h"
#include "shell/web_message.h"
#include "shell/win32/bridge.h"
#include "shell/win32/hotkeys.h"
#include "shell/win32/page_host.h"
#include "shell/win32/runtime_notice.h"
#include "shell/win32/tray.h"
#include "shell/win32/ui_thread.h"

namespace velmora::shell::win32 {

namespace {

using platform::win32::wide;

constexpr UINT kShowRuntimeDialog = WM_APP + 42;
constexpr UINT kRunLater = WM_APP + 43;
constexpr UINT_PTR kExitTimer = 1;

// An icon from one of the embedded PNG images; null when it cannot be made.
HICON icon_from_png(std::string_view key, int size) {
  const EmbeddedAsset* asset = find_icon(key);
  if (!asset) return nullptr;
  std::optional<std::string> png = inflate_asset(*asset);
  if (!png) return nullptr;
  return ::CreateIconFromResourceEx(reinterpret_cast<PBYTE>(png->data()), static_cast<DWORD>(png->size()), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

// 96 dpi is the unscaled size, so 32 logical pixels become 48 at 144 dpi. MulDiv rounds to the
// nearest whole number.
int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

void remove_replaced_programs_later();

// The work area of the monitor a window is on (or would be, for a point); empty when the
// system cannot tell.
RECT work_area(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !::GetMonitorInfoW(monitor, &info)) return RECT{};
  return info.rcWork;
}

// A window size no larger than the work area: on a small or highly scaled screen (1366x768,
// or 1920x1080 at 150 %) the page's own minimum would not fit, and the page scrolls instead.
SIZE fit_work_area(SIZE size, const RECT& work) {
  if (work.right > work.left) size.cx = std::min<LONG>(size.cx, work.right - work.left);
  if (work.bottom > work.top) size.cy = std::min<LONG>(size.cy, work.bottom - work.top);
  return size;
}

class Win32Shell final : public ShellHost, public ShellRun {
 public:
  Win32Shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config)
      : ctx_(ctx),
        pool_(pool),
        config_(config),
        debug_(platform::env_flag("VELMORA_DEBUG_BRIDGE")),
        core_(ctx, pool, *this, {.debug = debug_}),
        tray_(ctx,
              {.menu_item = [this](const std::string& id) { core_.on_menu_item(id); },
               .primary_click = [this] { core_.on_icon_click(); },
               .double_click = [this] { show_window(); }},
              {.debug = debug_}),
        hotkeys_([this](std::string_view name, bool pressed) { core_.on_shortcut(name, pressed); }),
        updates_(config.updater) {}
  Win32Shell(const Win32Shell&) = delete;
  Win32Shell& operator=(const Win32Shell&) = delete;

  [[nodiscard]] ShellCore& core() { return core_; }

  [[nodiscard]] Status build() override {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    small_icon_ = icon_from_png("/32x32.png", ::GetSystemMetrics(SM_CXSMICON));
    large_icon_ = icon_from_png("/128x128.png", ::GetSystemMetrics(SM_CXICON));
    if (!small_icon_) small_icon_ = ::LoadIconW(nullptr, IDI_APPLICATION);
    if (!large_icon_) large_icon_ = small_icon_;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Win32Shell::window_proc;
    wc.hInstance = instance;
    wc.hIcon = large_icon_;
    wc.hIconSm = small_icon_;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainWindowClass;
    if (!::RegisterClassExW(&wc)) {
      return fail(AppError::of<Err::WindowClassFailed>(platform::win32::error_text(::GetLastError())));
    }
    const UINT dpi = ::GetDpiForSystem();
    const SIZE size = fit_work_area(SIZE{scaled(kWindowWidth, dpi), scaled(kWindowHeight, dpi)},
                                    work_area(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)));
    window_ = ::CreateWindowExW(0, kMainWindowClass, wide(kMainWindowTitle).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                size.cx, size.cy, nullptr, nullptr, instance, this);
    if (!window_) {
      return fail(AppError::of<Err::MainWindowFailed>(platform::win32::error_text(::GetLastError())));
    }
    ui_.attach(window_);
    hotkeys_.attach(window_);
    taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A hidden start (at login) builds the view when the window first shows: the runtime's
    // processes and memory are not spent on a window nobody opened.
    if (!config_.start_hidden) {
      build_page();
      ::ShowWindow(window_, SW_SHOWNORMAL);
      ::UpdateWindow(window_);
      if (runtime_dialog_due_) ::PostMessageW(window_, kShowRuntimeDialog, 0, 0);
    }
    return {};
  }

  // The tray; closing hides (window_proc).
  [[nodiscard]] Status set_up() override {
    if (Status tray = tray_.create(window_, small_icon_); !tray) return tray;
    remove_replaced_programs_later();
    return {};
  }

  int run_loop() override {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    return exit_code_;
  }

  // ---- ShellHost ---------------------------------------------------------------------------
  void run_on_ui(UiTask task) override { ui_.run(std::move(task)); }
  [[nodiscard]] std::string event_text(std::string_view name, const json& payload) const override {
    return web_event_message(name, payload);
  }
  void post_event(const std::string& text) override {
    if (page_) page_->post_json(text);
  }
  [[nodiscard]] bool is_own_page(std::string_view uri) const override { return is_uri_on_origin(uri, kWebViewOrigin); }
  [[nodiscard]] std::optional<bool> window_visible() override { return ::IsWindowVisible(window_) != FALSE; }
  void refresh_tray() override { tray_.refresh(); }
  ShortcutBackend& shortcut_backend() override { return hotkeys_; }
  [[nodiscard]] std::optional<bool> shortcuts_available() const override { return hotkeys_.available(); }
  [[nodiscard]] std::vector<std::pair<std::string, std::optional<bool>>> shortcut_states() const override {
    return hotkeys_.chord_states();
  }

 private:
  // ---- the page -----------------------------------------------------------------------------
  void build_page() {
    WebViewSettings s;
    auto exe = platform::current_executable().value_or(std::filesystem::path(L"velmora.exe"));
    s.loader = exe.parent_path() / L"WebView2Loader.dll";
    // The view's profile is Velmora's own, beside its data; never a user's profile.
    // In the local application-data folder, as Microsoft advises: a roaming profile would
    // copy the runtime's caches between machines.
    s.data_folder = platform::win32::local_app_data_dir().value_or(lock_recovering(ctx_.profile_store)->roots.app_support_root) /
                    L"Velmora" / L"WebView2";
    s.start_uri = std::string(kWebViewStartUri);
    s.content_security_policy = config_.content_security_policy;
    s.devtools = dev_switches().devtools;
    s.keep_runtime_variables = dev_switches().keeps_inspector_server();
    s.debug = debug_;
    page_ = make_webview2_host(std::move(s));
    core_.set_page(true);
    page_->create(window_, {.message =
                                [this](const std::string& text, const std::string& source) {
                                  forward_web_message(core_, text, source, [this](const std::string& reply) { post_event(reply); });
                                },
                            .ready =
                                [this] {
                                  bench_mark("page-created");
                                  page_->set_visible(::IsWindowVisible(window_) != FALSE);
                                },
                            .loading = [this] { core_.page_loading(); },
                            .failed = [this](const std::string& why, bool missing) { page_failed(why, missing); },
                            .refused =
                                [this](const std::string& uri) {
                                  if (debug_) log_line("refused to open " + uri + " in the window");
                                }});
  }

  void page_failed(const std::string& why, bool runtime_missing) {
    log_line("the page cannot be shown: " + why);
    no_page_reason_ = why;
    notice_ = runtime_notice(preferences_snapshot(ctx_).language, runtime_missing);
    core_.set_page(false);
    ::InvalidateRect(window_, nullptr, TRUE);
    // Outside the runtime's callback; shown now, or when the window first shows. The
    // download is offered once a run, and only for a runtime that is not installed.
    runtime_dialog_due_ = runtime_missing && !runtime_dialog_shown_;
    if (::IsWindowVisible(window_)) ::PostMessageW(window_, kShowRuntimeDialog, 0, 0);
  }

  void show_runtime_dialog() {
    if (!runtime_dialog_due_) return;
    runtime_dialog_due_ = false;
    runtime_dialog_shown_ = true;
    if (debug_) log_line("runtime dialog: " + platform::win32::narrow(notice_.dialog_text));
    if (::MessageBoxW(window_, notice_.dialog_text.c_str(), L"Velmora", MB_YESNO | MB_ICONWARNING) == IDYES) {
      if (auto opened = platform::open_url(std::string(kRuntimeDownloadUri)); !opened) {
        log_line("cannot open the download page: " + opened.error().message());
      }
    }
  }

  // A runtime installed since the view failed is used when the window shows again (also
  // from a second start).
  void retry_page_if_failed() {
    if (page_ && no_page_reason_.empty()) return;
    if (page_) log_line("trying the WebView2 runtime again");
    page_.reset();
    no_page_reason_.clear();
    build_page();
  }

  void paint_without_page() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window_, &ps);
    if (no_page_reason_.empty()) {
      ::EndPaint(window_, &ps);
      return;
    }
    paint_notice(window_, dc, notice_.window_text);
    ::EndPaint(window_, &ps);
  }

  // ---- window -------------------------------------------------------------------------------
  void show_window() override {
    if (!window_) return;
    retry_page_if_failed();
    ::ShowWindow(window_, SW_SHOW);
    if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
    ::SetForegroundWindow(window_);
    if (page_) page_->set_visible(true);
    if (debug_) log_line("window shown");
    if (runtime_dialog_due_) ::PostMessageW(window_, kShowRuntimeDialog, 0, 0);
  }

  void hide_window() override {
    if (!window_) return;
    ::ShowWindow(window_, SW_HIDE);
    if (page_) page_->set_visible(false);
    if (debug_) log_line("window hidden");
  }

  void quit(int code) override {
    exit_code_ = code;
    tray_.remove();
    hotkeys_.unregister_all();
    ::PostQuitMessage(code);
  }

  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The pointer is stored at the first message that carries it. Messages that arrive before this
    // one find no object and get the default handling.
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Shell*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(hwnd, msg, wp, lp);
  }

  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_CLOSE:
        // Closing only hides: the program stays in the notification area.
        hide_window();
        return 0;
      case WM_SIZE:
        if (page_) {
          RECT r;
          ::GetClientRect(hwnd, &r);
          page_->resize(r);
        }
        return 0;
      case WM_MOVE:
        if (page_) page_->parent_moved();
        return 0;
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        const UINT dpi = ::GetDpiForWindow(hwnd);
        RECT r{0, 0, scaled(kWindowMinWidth, dpi), scaled(kWindowMinHeight, dpi)};
        ::AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
        const SIZE least =
            fit_work_area(SIZE{r.right - r.left, r.bottom - r.top}, work_area(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)));
        info->ptMinTrackSize = {least.cx, least.cy};
        return 0;
      }
      case WM_DPICHANGED: {
        // Moved to a monitor of another scale (per-monitor v2): the system's suggestion keeps
        // the window's logical size and its place under the pointer.
        const auto* suggested = reinterpret_cast<const RECT*>(lp);
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_PAINT:
        paint_without_page();
        return 0;
      case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (data && data->dwData == kShowRequest) {
          if (debug_) log_line("a later start asked to show the window");
          show_window();
          return TRUE;
        }
        return FALSE;
      }
      case WM_HOTKEY:
        hotkeys_.on_hotkey(wp);
        return 0;
      case WM_ENTERIDLE:
        if (wp == MSGF_MENU) tray_.on_menu_idle();
        return 0;
      case WM_TIMER:
        if (wp == kExitTimer) {
          ::KillTimer(hwnd, kExitTimer);
          quit(pending_exit_code_);
        }
        return 0;
      case Tray::kCallbackMessage:
        tray_.on_callback(lp);
        return 0;
      case UiThread::kRunTasksMessage:
        ui_.run_pending();
        return 0;
      case kShowRuntimeDialog:
        show_runtime_dialog();
        return 0;
      case kRunLater:
        run_later();
        return 0;
      default:
        if (msg == taskbar_created_ && taskbar_created_ != 0) {
          tray_.add_again();
          return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
  }

  // ---- the page's shell operations (shell/shell_operations.h) ------------------------------
  void exit_soon(int code) override {
    // The message loop keeps running for about 100 ms, so work already queued, such as the answer
    // to the operation that asked for the exit, can still be handled. A second call replaces the
    // code and starts the same timer afresh.
    pending_exit_code_ = code;
    ::SetTimer(window_, kExitTimer, 100, nullptr);
  }

  void run_in_background(std::function<void()> work) override { pool_.submit(std::move(work)); }

  UpdateService& updates() override { return updates_; }

  // The system's folder chooser, modal to the window (its own message loop runs meanwhile),
  // opened from a posted task: a modal loop inside the web-message handler is reentrancy
  // WebView2 does not support, and the page's other requests would wait behind it.
  void choose_folder(const std::string& title, Answer answer) override {
    later_.push_back([this, title, answer = std::move(answer)]() mutable { choose_folder_now(title, std::move(answer)); });
    ::PostMessageW(window_, kRunLater, 0, 0);
  }

  void run_later() {
    while (!later_.empty()) {
      auto task = std::move(later_.front());
      later_.pop_front();
      task();
    }
  }

  void choose_folder_now(const std::string& title, Answer answer) {
    if (debug_) log_line("folder chooser opened");
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
      return answer(error_envelope(AppError::of<Err::FolderChooserFailed>()));
    }
    DWORD options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    if (!title.empty()) dialog->SetTitle(wide(title).c_str());
    json folder = nullptr;
    if (SUCCEEDED(dialog->Show(window_))) {
      IShellItem* item = nullptr;
      if (SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
          folder = platform::win32::path_text(fs::path(path));
          ::CoTaskMemFree(path);
        }
        item->Release();
      }
    }
    dialog->Release();
    answer(ok_envelope(std::move(folder)));
  }

  Status write_clipboard(const std::string& text) override {
    const std::wstring w = wide(text);
    if (!::OpenClipboard(window_)) return fail(AppError::of<Err::ClipboardFailed>());
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    bool ok = false;
    if (block) {
      std::memcpy(::GlobalLock(block), w.c_str(), (w.size() + 1) * sizeof(wchar_t));
      ::GlobalUnlock(block);
      ok = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
      if (!ok) ::GlobalFree(block);
    }
    ::CloseClipboard();
    if (!ok) return fail(AppError::of<Err::ClipboardFailed>());
    return {};
  }

  // The program's file as it is now (after an update, the new one), started with no options
  // once this one has let go of the single-instance claim.
  Status restart_soon() override {
    auto exe = platform::current_executable();
    if (!exe || ::GetFileAttributesW(exe->c_str()) == INVALID_FILE_ATTRIBUTES) {
      return fail(AppError::of<Err::RestartProgramMissing>());
    }
    std::wstring line = L"\"" + exe->wstring() + L"\"";
    release_single_instance();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      const DWORD error = ::GetLastError();
      // Still the running instance: a later start must hand over to this one again.
      take_single_instance_back();
      return fail(AppError::of<Err::RestartFailed>(platform::win32::error_text(error)));
    }
    platform::win32::Handle thread(pi.hThread);
    platform::win32::Handle process(pi.hProcess);
    // The new one finds no window of this one to hand its start to.
    hide_window();
    tray_.remove();
    exit_soon(0);
    return {};
  }

  AppCtx& ctx_;
  WorkerPool& pool_;
  const ShellConfig& config_;
  bool debug_;
  UiThread ui_;
  ShellCore core_;
  Tray tray_;
  HotKeys hotkeys_;
  UpdateService updates_;
  std::unique_ptr<PageHost> page_;
  HWND window_ = nullptr;
  HICON small_icon_ = nullptr;
  HICON large_icon_ = nullptr;
  UINT taskbar_created_ = 0;
  std::string no_page_reason_;
  bool runtime_dialog_due_ = false;
  bool runtime_dialog_shown_ = false;
  std::deque<std::function<void()>> later_;  // window thread: tasks for after the current message
  RuntimeNotice notice_;
  int exit_code_ = 0;
  int pending_exit_code_ = 0;
};

// The program an update renamed aside ("velmora.exe.old") goes at the next start. The one
// that restarted into this program may still be running for a moment, so a few tries, on a
// thread of their own rather than holding one of the pool's workers.
void remove_replaced_programs_later() {
  std::thread([] {
    const auto program = updater::current_executable();
    if (program.empty()) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (updater::remove_replaced_programs(program) == 0) return;
      ::Sleep(500);
    }
    log_line("an earlier program beside " + platform::win32::path_text(program) + " could not be removed yet");
  }).detach();
}

}  // namespace

int run_win32_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config) {
  // The web view's callbacks arrive on this thread through its message loop.
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) fatal_stop("failed to run Velmora desktop shell", "COM cannot start");
  auto shell = std::make_unique<Win32Shell>(ctx, pool, config);
  ShellCore& core = shell->core();
  return run_shell(std::move(shell), core);
}

}  // namespace velmora::shell::win32
