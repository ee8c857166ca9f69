// Starting programs through CreateProcessW: captured runs, detached starts, attached
// children and the exec stand-in. Command lines are composed by the text builders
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
