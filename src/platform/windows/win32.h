#pragma once
// Helpers shared by the Win32 implementation of the platform seam: wide strings, error
// texts, owned HANDLEs, the tool paths and process creation. Windows builds only.
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/unique_handle.h"
#include "platform/programs.h"

namespace velmora::platform::win32 {

namespace fs = std::filesystem;

// UTF-8 to UTF-16 (invalid input replaced first) and back with the lossy rule of the codec.
[[nodiscard]] std::wstring wide(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view units);
// A path as UTF-8 text, unpaired surrogates replaced.
[[nodiscard]] std::string path_text(const fs::path& p);
// A UTF-8 text as a path, never through the ANSI code page.
[[nodiscard]] fs::path path_of(std::string_view utf8);

// "<system text> (os error N)" for a Win32 error code, as os_error_text words errno values.
[[nodiscard]] std::string error_text(DWORD code);

// COM on the calling thread while in scope. The shell's verbs (ShellExecute(Ex)W) need it on
// every thread that calls them, worker threads too: a shortcut's or a link's handler is a
// COM object. A thread that has COM in another mode keeps it.
class ComScope {
 public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();  // S_FALSE too: every successful call is balanced
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};
// The user's local (not roaming) application-data folder; VELMORA_TEST_LOCAL_DIR in a build
// with test hooks.
[[nodiscard]] std::optional<fs::path> local_app_data_dir();
[[nodiscard]] AppError io_error(DWORD code);
[[nodiscard]] inline AppError last_io_error() { return io_error(::GetLastError()); }

inline void close_handle(HANDLE h) { ::CloseHandle(h); }
// An owned HANDLE, closed once when it goes; move-only. Windows answers a failure with
// null from some calls and INVALID_HANDLE_VALUE from others (CreateFileW, the Toolhelp
// snapshot): both are taken as no handle, so ok() means the same whatever made it.
class Handle : public UniqueHandle<HANDLE, nullptr, close_handle> {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : UniqueHandle(none_if_invalid(h)) {}
  void reset(HANDLE h = nullptr) { UniqueHandle::reset(none_if_invalid(h)); }

 private:
  static HANDLE none_if_invalid(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
};

// The full path of a Windows tool Velmora runs ("powershell.exe", "where.exe",
// "taskkill.exe", "explorer.exe", "cmd.exe"): system folders only, so nothing in the
// current folder or on PATH can stand in for them. A test-hooks build takes them from
// VELMORA_TEST_TOOL_DIR when that is set (tests point it at stand-ins).
[[nodiscard]] fs::path tool_path(std::string_view exe_name);

// How a started program's streams and console are set up.
struct StartOptions {
  HANDLE std_in = nullptr;  // inheritable handles; null = the NUL device
  HANDLE std_out = nullptr;
  HANDLE std_err = nullptr;
  bool inherit_console = false;  // keep our console and streams (exec_replace)
  bool detached = false;         // no console of ours, own process group
  bool no_window = false;        // a console program that must not show a window
  bool suspended = false;
  const EnvVars* extra_env = nullptr;
  const std::filesystem::path* working_dir = nullptr;  // null: ours
};
// A started process: its id and the handles CreateProcessW gave, owned.
struct StartedProcess {
  Handle process;
  Handle thread;
  std::uint32_t pid = 0;
};
// CreateProcessW with `application` (may be empty: searched as Windows does) and the
// command line as given; only the three stream handles are inherited.
[[nodiscard]] Result<StartedProcess> start_process(const fs::path& application, const std::wstring& command_line,
                                                   const StartOptions& options);

// A tool run: captured output of a full command line (the tool path is its application);
// fails when the tool cannot be started.
[[nodiscard]] Result<Captured> run_tool(const fs::path& tool, const std::wstring& command_line, bool capture_stderr,
                                        std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace velmora::platform::win32
