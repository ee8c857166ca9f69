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
std::map<std::uint32_t, win32::Handle> g_children;

}  // namespace

Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr,
                             std::optional<std::chrono::milliseconds> limit) {
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  return win32::run_tool(application_of(program), *line, capture_stderr, limit);
}

Status spawn_detached(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.detached = true;
  opts.extra_env = &extra_env;
  auto started = win32::start_process(application_of(program), *line, opts);
  if (!started) return fail(started.error());
  return {};
}

Result<std::uint32_t> spawn_child(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.no_window = true;
  opts.extra_env = &extra_env;
  auto started = win32::start_process(application_of(program), *line, opts);
  if (!started) return fail(started.error());
  std::lock_guard lock(g_children_mu);
  g_children[started->pid] = std::move(started->process);
  return started->pid;
}

int reap_child(std::uint32_t pid) {
  win32::Handle h;
  {
    std::lock_guard lock(g_children_mu);
    if (auto it = g_children.find(pid); it != g_children.end()) {
      h = std::move(it->second);
      g_children.erase(it);
    }
  }
  if (!h.ok()) h.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h.ok()) return -1;
  ::WaitForSingleObject(h.get(), INFINITE);
  DWORD code = 0;
  return ::GetExitCodeProcess(h.get(), &code) ? static_cast<int>(code) : -1;
}

Status exec_replace(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  // Windows cannot replace a process image: the program runs in our console with our
  // streams, we wait, and its exit status becomes ours. Ctrl+C reaches it; we ignore it.
  auto line = command_line_of(program, args);
  if (!line) return fail(line.error());
  win32::StartOptions opts;
  opts.inherit_console = true;
  opts.extra_env = &extra_env;
  auto started = win32::start_process(application_of(program), *line, opts);
  if (!started) return fail(started.error());
  started->thread.reset();
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  ::WaitForSingleObject(started->process.get(), INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(started->process.get(), &code);
  started->process.reset();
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
