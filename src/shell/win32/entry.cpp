// The Win32 shell's side of the program's entry (shell/shell_entry.h): where the
// "[velmora] " lines go (base/log.h writes them), one instance per session, the start-up's
// stop explained in a message box, and the shell itself.
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "base/log.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/windows/win32.h"
#include "shell/shell_core.h"
#include "shell/shell_entry.h"
#include "shell/win32/win32_shell.h"

namespace velmora::shell {

namespace {

using platform::win32::wide;

constexpr const wchar_t* kInstanceMutexName = L"Local\\Velmora.SingleInstance";
platform::win32::Handle g_instance_mutex;

// Points the C runtime's stream at a Win32 handle it may write to.
void redirect(FILE* stream, HANDLE target) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(target), _O_WRONLY | _O_BINARY);
  if (fd < 0) return;
  // A GUI program's streams have no descriptor yet: give them one, then replace it.
  if (::_fileno(stream) < 0) std::freopen("NUL", "w", stream);
  ::_dup2(fd, ::_fileno(stream));
  if (fd != ::_fileno(stream)) ::_close(fd);
  std::setvbuf(stream, nullptr, _IONBF, 0);
}

enum Response : int { kOpenFolder = 1001, kKeepCopy = 1002, kQuit = 1003 };

// The system's task dialog with the three answers (Common Controls 6, from the manifest).
class StartupStopDialog final : public StartupStopHost {
 public:
  std::optional<Answer> ask(const StartupStop& stop, const std::string& note) override {
    const bool can_keep = !stop.damaged_file.empty();
    std::wstring details = wide(stop.message + ": " + stop.description);
    if (can_keep) details += L"\n\nFile: " + stop.damaged_file.wstring();
    if (!note.empty()) details += L"\n\n" + wide(note);
    std::vector<TASKDIALOG_BUTTON> buttons;
    if (can_keep) {
      buttons.push_back({kOpenFolder, L"&Open folder"});
      buttons.push_back({kKeepCopy, L"&Keep a copy and start empty"});
    }
    buttons.push_back({kQuit, L"&Quit"});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = L"Velmora cannot start";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = L"Velmora cannot start";
    config.pszContent = details.c_str();
    config.pButtons = buttons.data();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.nDefaultButton = kQuit;
    int pressed = 0;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return std::nullopt;
    if (pressed == kOpenFolder) return Answer::OpenFolder;
    // Quit, Escape or the window's close button.
    return pressed == kKeepCopy ? Answer::KeepCopy : Answer::Quit;
  }

  void reveal_folder(const std::filesystem::path& folder) override { platform::reveal_path(platform::win32::path_text(folder)); }
};

}  // namespace

void prepare_process() {
  // A GUI program has no console: started from one (or with its output redirected), it
  // writes there as well as to the log.
  HANDLE inherited = ::GetStdHandle(STD_ERROR_HANDLE);
  if ((!inherited || inherited == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    inherited = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (inherited == INVALID_HANDLE_VALUE) inherited = nullptr;
  // --help and --version answer where the user asked.
  if (HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE); out && out != INVALID_HANDLE_VALUE) {
    redirect(stdout, out);
  } else if (inherited) {
    redirect(stdout, inherited);
  }
  if (inherited) redirect(stderr, inherited);
  // The "[velmora] " lines also go to the log file in the application-support root.
  if (const auto roaming = platform::roaming_dir()) {
    const std::filesystem::path folder = *roaming / L"Velmora";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    set_log_file(folder / L"velmora.log");
  }
}

bool hand_over_to_running_instance(bool hidden) {
  // One per user session ("Local\"); the first start holds it until it ends.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  const DWORD error = ::GetLastError();
  g_instance_mutex.reset(mutex);
  if (!g_instance_mutex.ok() || error != ERROR_ALREADY_EXISTS) return false;
  if (hidden) return true;  // "be running": it is
  // The first one may still be starting: its window comes once its back-end is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    if (HWND first = ::FindWindowW(win32::kMainWindowClass, nullptr)) {
      // It may bring itself forward: allowed before it is asked, while this start (the one
      // the user just made) still holds the right to.
      DWORD first_pid = 0;
      ::GetWindowThreadProcessId(first, &first_pid);
      ::AllowSetForegroundWindow(first_pid != 0 ? first_pid : ASFW_ANY);
      COPYDATASTRUCT data{win32::kShowRequest, 0, nullptr};
      DWORD_PTR result = 0;
      ::SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &result);
      return true;
    }
    ::Sleep(50);
  } while (std::chrono::steady_clock::now() < deadline);
  log_line("another Velmora is starting but shows no window; not starting a second one");
  return true;
}

std::unique_ptr<AppCtx> start_backend_or_explain() {
  StartupStopDialog dialog;
  return start_backend_or_explain_with(dialog);
}

int run_desktop_shell(AppCtx& ctx, WorkerPool& pool, const ShellConfig& config) { return win32::run_win32_shell(ctx, pool, config); }

}  // namespace velmora::shell

namespace velmora::shell::win32 {

void release_single_instance() { g_instance_mutex.reset(); }

void take_single_instance_back() {
  if (!g_instance_mutex.ok()) g_instance_mutex.reset(::CreateMutexW(nullptr, FALSE, kInstanceMutexName));
}

}  // namespace velmora::shell::win32
