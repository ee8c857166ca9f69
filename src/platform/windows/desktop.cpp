// Hand-offs to the desktop: explorer for reveals, the default handler for web addresses and
// the per-user Run key for the start at login.
// windows.h first: shellapi.h relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "platform/desktop.h"
#include "platform/programs.h"
#include "platform/web_address.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/win32.h"

namespace velmora::platform {

void reveal_path(const std::string& path) {
  if (path.empty()) return;
  const fs::path p = win32::path_of(path);
  const DWORD attributes = ::GetFileAttributesW(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // explorer reads its own command line: /select,"PATH" shows a file without running it.
  auto line = win::reveal_command_line(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  if (!line) return;
  const fs::path explorer = win32::tool_path("explorer.exe");
  win32::StartOptions opts;
  opts.detached = true;
  // Nothing to wait for: the handles close as the start's result goes.
  (void)win32::start_process(explorer, win32::wide(*line), opts);
}

Status open_url(const std::string& url) {
  if (!is_web_address(url)) return fail(AppError::of<Err::NonWebAddress>(url));
  // The address goes to the handler of its scheme as one argument; no interpreter sees it.
  const std::wstring w = win32::wide(url);
  const win32::ComScope com;
  const auto rc = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return fail(AppError::of<Err::UrlOpenFailed>(url, std::to_string(rc)));
  return {};
}

Status set_start_at_login(bool enabled) {
  HKEY key = nullptr;
  const LSTATUS opened = ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                                           KEY_SET_VALUE, nullptr, &key, nullptr);
  if (opened != ERROR_SUCCESS) return fail(win32::io_error(static_cast<DWORD>(opened)));
  LSTATUS rc = ERROR_SUCCESS;
  if (!enabled) {
    rc = ::RegDeleteValueW(key, L"Velmora");
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  } else {
    // The desktop program sits beside velmoractl.exe; started hidden in the tray.
    fs::path program = current_executable().value_or(fs::path(L"velmora.exe"));
    if (program.filename() != L"velmora.exe") program = program.parent_path() / L"velmora.exe";
    auto line = win::command_line({win32::path_text(program), {"--hidden"}});
    if (!line) {
      ::RegCloseKey(key);
      return fail(line.error());
    }
    const std::wstring value = win32::wide(*line);
    rc = ::RegSetValueExW(key, L"Velmora", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return fail(win32::io_error(static_cast<DWORD>(rc)));
  return {};
}

}  // namespace velmora::platform
