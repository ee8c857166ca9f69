// Starting programs through CreateProcessW: captured runs, detached starts, `where`,
// console windows and the exec stand-in. Command lines are composed by the text builders
// (command_line_text.h), so every program reads back exactly the arguments it was given.
#include <windows.h>

#include <map>
#include <mutex>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/output_text.h"
#include "platform/windows/win32.h"

namespace velmora::platform {
namespace {

bool has_separator(const fs::path& p) { return p.native().find_first_of(L"\\/") != std::wstring::npos; }

// The application CreateProcessW is given: a path as it is, a bare name left to its search.
fs::path application_of(const fs::path& program) { return has_separator(program) ? program : fs::path(); }

Result<std::wstring> command_line_of(const fs::path& program, const std::vector<std::string>& args) {
  auto line = win::command_line({win32::path_text(program), args});
  if (!line) return fail(line.error());
  return win32::wide(*line);
}

// Children started by spawn_child, until reap_child collects them.
std::mutex g_children_mu;
std::map<std::uint32_t, HANDLE> g_children;

}  // namespace

CaptureResult run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr,
                          std::optional<std::chrono::milliseconds> limit) {
  auto line = command_line_of(program, args);
  if (!line) {
    CaptureResult r;
    r.start_error = line.error().message();
    return r;
  }
  return win32::run_tool(application_of(program), *line, capture_stderr, limit);
}

Status spawn_detached(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.detached = true;
  opts.extra_env = &extra_env;
  auto pi = win32::start_process(application_of(program), *line, opts);
  if (!pi) return fail(pi.error());
  ::CloseHandle(pi->hThread);
  ::CloseHandle(pi->hProcess);
  return {};
}

Result<std::uint32_t> spawn_child(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.no_window = true;
  opts.extra_env = &extra_env;
  auto pi = win32::start_process(application_of(program), *line, opts);
  if (!pi) return fail(pi.error());
  ::CloseHandle(pi->hThread);
  std::lock_guard lock(g_children_mu);
  g_children[pi->dwProcessId] = pi->hProcess;
  return static_cast<std::uint32_t>(pi->dwProcessId);
}

int reap_child(std::uint32_t pid) {
  HANDLE h = nullptr;
  {
    std::lock_guard lock(g_children_mu);
    if (auto it = g_children.find(pid); it != g_children.end()) {
      h = it->second;
      g_children.erase(it);
    }
  }
  if (h == nullptr) h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (h == nullptr) return -1;
  ::WaitForSingleObject(h, INFINITE);
  DWORD code = 0;
  const bool ok = ::GetExitCodeProcess(h, &code);
  ::CloseHandle(h);
  return ok ? static_cast<int>(code) : -1;
}

std::optional<fs::path> find_on_path(const std::string& command) {
  if (command.empty()) return std::nullopt;
  const fs::path given = win32::path_of(command);
  if (has_separator(given)) return platform::is_regular_file(given) ? std::optional<fs::path>(given) : std::nullopt;
  win::Invocation inv = win::where_invocation(command);
  const fs::path tool = win32::tool_path("where.exe");
  inv.program = win32::path_text(tool);
  auto line = win::command_line(inv);
  if (!line) return std::nullopt;
  const auto r = win32::run_tool(tool, win32::wide(*line), false);
  if (!r.started || r.exit_code != 0) return std::nullopt;
  const auto first = win::where_first_line(r.out);
  if (!first) return std::nullopt;
  const fs::path found = win32::path_of(*first);
  if (!platform::is_regular_file(found)) return std::nullopt;
  return found;
}

std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir) {
  if (command.empty() || has_separator(win32::path_of(command))) return std::nullopt;
  const std::wstring path = win32::wide(env_var("PATH").value_or(""));
  std::wstring exts = win32::wide(env_var("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
  const std::wstring skip = (skip_dir / L"").lexically_normal().native();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(L';', start);
    std::wstring entry = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
    const fs::path dir(entry);
    const std::wstring have = (dir / L"").lexically_normal().native();
    const bool skipped = entry.empty() || !dir.is_absolute() ||
                         ::CompareStringOrdinal(have.c_str(), static_cast<int>(have.size()), skip.c_str(), static_cast<int>(skip.size()),
                                                TRUE) == CSTR_EQUAL;
    if (!skipped) {
      for (std::size_t e = 0;;) {
        const std::size_t next = exts.find(L';', e);
        const std::wstring ext = exts.substr(e, next == std::wstring::npos ? std::wstring::npos : next - e);
        if (!ext.empty()) {
          const fs::path candidate = dir / (win32::path_of(command).native() + ext);
          if (platform::is_regular_file(candidate)) return candidate;
        }
        if (next == std::wstring::npos) break;
        e = next + 1;
      }
    }
    if (end == std::wstring::npos) return std::nullopt;
    start = end + 1;
  }
}

bool folder_on_path(const fs::path& dir) {
  const std::wstring path = win32::wide(env_var("PATH").value_or(""));
  const std::wstring want = (dir / L"").lexically_normal().native();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(L';', start);
    std::wstring entry = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) {
      const std::wstring have = (fs::path(entry) / L"").lexically_normal().native();
      // Windows folder names compare without case.
      if (::CompareStringOrdinal(have.c_str(), static_cast<int>(have.size()), want.c_str(), static_cast<int>(want.size()), TRUE) ==
          CSTR_EQUAL)
        return true;
    }
    if (end == std::wstring::npos) return false;
    start = end + 1;
  }
}

// npm's default global prefix on Windows is the roaming folder's "npm", where it writes a
// NAME.cmd for every installed tool.
std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command) {
  const fs::path p = home / L"AppData" / L"Roaming" / L"npm" / win32::path_of(command + ".cmd");
  if (platform::is_regular_file(p)) return p;
  return std::nullopt;
}

std::vector<fs::path> desktop_candidates(const std::string& exe_name) {
  std::vector<fs::path> out;
  std::string capital = exe_name;
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  const fs::path exe = win32::path_of(exe_name + ".exe");
  if (auto local = env_var("LOCALAPPDATA")) out.push_back(win32::path_of(*local) / L"Programs" / win32::path_of(exe_name) / exe);
  for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    if (auto dir = env_var(var)) {
      out.push_back(win32::path_of(*dir) / win32::path_of(exe_name) / exe);
      out.push_back(win32::path_of(*dir) / win32::path_of(capital) / exe);
    }
  }
  return out;
}

std::string cli_install_text(std::string_view install_command, std::string_view, std::string_view) { return std::string(install_command); }

Status open_in_terminal(const std::string& command_text, const std::string& title, const EnvVars& extra_env) {
  // The window title goes first, made literal so no name can add a command to the line.
  std::string text = command_text;
  if (title != "Velmora") text = "title " + win::cmd_literal(win::console_title_name(title)) + " && " + text;
  win::Invocation inv = win::console_invocation(text);
  const fs::path cmd = win32::tool_path("cmd.exe");
  inv.program = win32::path_text(cmd);
  auto line = win::console_command_line(inv);
  if (!line) return fail(AppError::io(line.error().message()));
  win32::StartOptions opts;
  opts.no_window = true;  // the outer interpreter only asks `start` for the visible console
  opts.extra_env = &extra_env;
  auto pi = win32::start_process(cmd, win32::wide(*line), opts);
  if (!pi) return fail(pi.error());
  ::CloseHandle(pi->hThread);
  ::CloseHandle(pi->hProcess);
  return {};
}

Status exec_replace(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  // Windows cannot replace a process image: the program runs in our console with our
  // streams, we wait, and its exit status becomes ours. Ctrl+C reaches it; we ignore it.
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.inherit_console = true;
  opts.extra_env = &extra_env;
  auto pi = win32::start_process(application_of(program), *line, opts);
  if (!pi) return fail(pi.error());
  ::CloseHandle(pi->hThread);
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  ::WaitForSingleObject(pi->hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(pi->hProcess, &code);
  ::CloseHandle(pi->hProcess);
  std::fflush(stdout);
  std::fflush(stderr);
  ::ExitProcess(code);
}

std::optional<fs::path> current_executable() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return fs::path(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace velmora::platform
