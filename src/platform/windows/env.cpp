// Known folders, the environment and randomness through Win32.
// windows.h first: the others rely on its types.
#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <ctime>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/windows/win32.h"

namespace velmora::platform {
namespace {

// UTF-16 with a lone surrogate has no valid UTF-8 form. D83D followed by DE00 is a pair and
// passes; either one alone returns true.
bool has_unpaired_surrogate(std::wstring_view w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    const wchar_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
  wchar_t* raw = nullptr;
  std::optional<fs::path> out;
  // The path is copied before the buffer is freed. The free runs after a failed call too, and
  // CoTaskMemFree accepts null.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw)) && raw != nullptr && raw[0] != L'\0') out = fs::path(raw);
  ::CoTaskMemFree(raw);
  return out;
}

#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
// Tests give each case its own folders; a known folder cannot be redirected per process.
std::optional<fs::path> test_folder(const char* name) {
  // An unset or empty variable yields nothing, so the caller goes on to the real known folder.
  if (auto v = env_var(name); v && !v->empty()) return win32::path_of(*v);
  return std::nullopt;
}
#endif

}  // namespace

std::optional<std::string> env_var(const std::string& name) {
  const std::wstring wname = win32::wide(name);
  std::wstring value(256, L'\0');
  // The call returns the length without the NUL on success, but the needed size with it when the
  // buffer is too small. A 300-character value first returns 301, the buffer grows to 301, and the
  // next call returns 300, which fits. Looping also covers a value that grows between calls.
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // Zero means either a missing or an empty variable; only the last error tells them apart,
    // which is why it is cleared before each call.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);
  }
  // A value that cannot be turned into UTF-8 faithfully is reported as if it were unset.
  if (has_unpaired_surrogate(value)) return std::nullopt;
  return win32::narrow(value);
}

std::optional<std::string> user_locale_name() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  // Follows the display language, not the regional format setting.
  const LCID lcid = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return std::nullopt;
  return win32::narrow(name);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  // Parses the wide command line afresh because argv has been converted to a narrow code page,
  // which can lose characters. argv serves only if that parsing fails.
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!words) return {argv, argv + argc};
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(win32::narrow(words[i]));
  ::LocalFree(words);
  return out;
}

namespace {
// Zero means there is nothing to restore. It is a global because an atexit handler takes no
// arguments.
UINT g_console_code_page = 0;
void restore_console_code_page() {
  if (g_console_code_page != 0) ::SetConsoleOutputCP(g_console_code_page);
}
}  // namespace

void use_utf8_console() {
  // The console is the user's window, shared with the shell that started this program.
  const UINT was = ::GetConsoleOutputCP();
  // Zero means no console is attached. After a successful switch a second call returns here, so
  // the remembered code page is not overwritten with UTF-8.
  if (was == 0 || was == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
  g_console_code_page = was;
  std::atexit(&restore_console_code_page);
}

// No value deletes the variable, while an empty string sets it to empty. The C runtime keeps its
// own copy for getenv, which does not see this change; env_var does.
void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wname = win32::wide(name);
  if (value) {
    const std::wstring wvalue = win32::wide(*value);
    ::SetEnvironmentVariableW(wname.c_str(), wvalue.c_str());
  } else {
    ::SetEnvironmentVariableW(wname.c_str(), nullptr);
  }
}

std::string platform_name() { return "windows"; }

std::optional<fs::path> home_dir() {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  if (auto d = test_folder("VELMORA_TEST_PROFILE_DIR")) return d;
#endif
  return known_folder(FOLDERID_Profile);
}

std::optional<fs::path> roaming_dir() {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  if (auto d = test_folder("VELMORA_TEST_ROAMING_DIR")) return d;
#endif
  return known_folder(FOLDERID_RoamingAppData);
}

namespace win32 {
std::optional<fs::path> local_app_data_dir() {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  if (auto d = test_folder("VELMORA_TEST_LOCAL_DIR")) return d;
#endif
  return known_folder(FOLDERID_LocalAppData);
}
}  // namespace win32

fs::path wrappers_root(const fs::path& home) { return home / L"AppData" / L"Roaming" / L"Velmora" / L"Wrappers"; }

fs::path legacy_wrappers_dir(const fs::path& home) { return home / L"AppData" / L"Roaming" / L"Tarnwick" / L"Wrappers"; }

std::optional<fs::path> account_url_handler_file(const fs::path&) { return std::nullopt; }

Status secure_random(void* out, std::size_t len) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (len > 0) {
    // The length parameter is 32 bits wide, so large requests go in pieces of at most 256 MiB: 600
    // MiB is filled as 256, 256 and 88. After a failure the buffer may be only partly filled and
    // must not be used.
    const ULONG chunk = len > 0x10000000 ? 0x10000000 : static_cast<ULONG>(len);
    const NTSTATUS st = ::BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (st < 0) return fail(AppError::of<Err::RandomSourceFailed>(std::to_string(static_cast<unsigned long>(st))));
    bytes += chunk;
    len -= chunk;
  }
  return {};
}

}  // namespace velmora::platform
