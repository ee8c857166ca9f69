// Windows wrappers: a ".cmd" script and a ".lnk" shortcut that PowerShell's WScript.Shell
// writes, and the per-profile ".cmd" commands.
// windows.h first: shellapi.h relies on its types.
#include <windows.h>

#include <shellapi.h>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/programs.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/profile_command_text.h"
#include "platform/windows/win32.h"
#include "platform/windows/wrapper_text.h"

namespace velmora::platform {

std::string wrapper_script_extension() { return ".cmd"; }
std::string shortcut_extension() { return ".lnk"; }
std::string wrapper_label() { return shortcut_extension() + " shortcut"; }

Result<std::string> wrapper_script_text(const WrapperScript& script) { return win::script_text(script); }

namespace {

// A new file of a name no one can foresee, created only if nothing is there (a planted
// link or file makes the create fail rather than be written through).
Result<fs::path> write_new_sibling(const fs::path& path, const std::string& text) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char r[8] = {};
    if (auto st = secure_random(r, sizeof r); !st) return fail(st.error());
    wchar_t hex[17] = {};
    for (std::size_t i = 0; i < sizeof r; ++i) {
      hex[2 * i] = L"0123456789abcdef"[r[i] >> 4];
      hex[2 * i + 1] = L"0123456789abcdef"[r[i] & 15];
    }
    fs::path tmp = path;
    tmp += std::wstring(L".") + hex + L".tmp";
    win32::Handle h(
        ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.ok()) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return fail(win32::last_io_error());
    }
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      if (!::WriteFile(h.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) {
        const DWORD e = ::GetLastError();
        h.reset();
        ::DeleteFileW(tmp.c_str());
        return fail(win32::io_error(e));
      }
      done += n;
    }
    // Flushed before the move: a crash leaves the old wrapper script or the whole new one.
    if (!::FlushFileBuffers(h.get())) {
      const DWORD e = ::GetLastError();
      h.reset();
      ::DeleteFileW(tmp.c_str());
      return fail(win32::io_error(e));
    }
    return tmp;
  }
  return fail(win32::io_error(ERROR_FILE_EXISTS));
}

}  // namespace

Status write_wrapper_script(const fs::path& path, const std::string& text) {
  // Written beside and moved over the target, so a reader never sees half a wrapper.
  auto tmp = write_new_sibling(path, text);
  if (!tmp) return fail(tmp.error());
  if (!::MoveFileExW(tmp->c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = ::GetLastError();
    ::DeleteFileW(tmp->c_str());
    return fail(win32::io_error(e));
  }
  return {};
}

CommandSpec script_runner(const fs::path& script) { return {win32::tool_path("cmd.exe"), {"/c", win32::path_text(script)}}; }

fs::path console_start_dir(const fs::path& wrapper_folder) { return wrapper_folder; }

// Inside double quotes cmd takes & | < > ( ) ^ literally; no Windows path holds a quote.
std::string quote_for_terminal(const std::string& arg) { return "\"" + arg + "\""; }

bool shortcut_can_hold(const std::string& value) { return value.find('\0') == std::string::npos && is_valid_utf8(value); }

namespace {

// The shortcut's Arguments text: the forms the wrappers use, else each argument quoted.
std::string shortcut_arguments(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "/c") return win::script_shortcut_arguments(args[1]);
  if (args.size() == 1 && args[0].starts_with(kDataDirSwitch))
    return win::desktop_shortcut_arguments(std::string_view(args[0]).substr(kDataDirSwitch.size()));
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += ' ';
    out += win::quote_argument(a);
  }
  return out;
}

}  // namespace

Status create_shortcut(const fs::path& path, const ShortcutSpec& spec) {
  win::ShortcutFields fields;
  fields.path = win32::path_text(path);
  fields.target = win32::path_text(spec.target);
  fields.arguments = shortcut_arguments(spec.args);
  fields.working_dir = win32::path_text(spec.working_dir);
  fields.window_style = spec.window_style;
  fields.description = spec.description;
  win::Invocation inv = win::shortcut_invocation(fields);
  const fs::path powershell = win32::tool_path("powershell.exe");
  inv.program = win32::path_text(powershell);
  auto line = win::command_line(inv);
  if (!line) return fail(line.error());
  const auto r = win32::run_tool(powershell, win32::wide(*line), true);
  if (!r) return fail(win::powershell_launch_error(r.error().detail()));
  if (r->exit_code != 0) return fail(win::shortcut_exit_error(static_cast<std::uint32_t>(r->exit_code), r->err));
  return {};
}

Status open_wrapper(const fs::path& path) {
  // The desktop shell's opener starts what the shortcut describes, as a double-click does.
  const win32::ComScope com;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) return fail(win32::last_io_error());
  return {};
}

// A folder of Velmora's own that the user puts on PATH (the page says which).
fs::path profile_commands_dir(const fs::path& home) { return home / L"AppData" / L"Local" / L"Velmora" / L"bin"; }

std::string profile_command_file_name(const std::string& command) { return command + ".cmd"; }

std::string profile_command_text(const fs::path& ctl_program, const std::string& profile_id, const std::string& configuration) {
  // An empty text writes nothing useful; the callers' paths never hold a quote or a break.
  return win::profile_command_text(win32::path_text(ctl_program), profile_id, configuration).value_or(std::string());
}

bool is_profile_command_text(std::string_view head) { return win::is_profile_command_text(head); }

std::optional<std::string> profile_command_configuration(std::string_view head) { return win::profile_command_configuration(head); }

}  // namespace velmora::platform
