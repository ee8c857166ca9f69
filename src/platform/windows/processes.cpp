// The process listing through PowerShell's Win32_Process and ending processes through
// taskkill; liveness through tasklist. Each tool is waited for; a tool that cannot be
// started or fails counts as an empty listing, a dead process, or nothing done.
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/processes.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/output_text.h"
#include "platform/windows/win32.h"

namespace velmora::platform {
namespace {

CaptureResult run_invocation(const win::Invocation& inv, std::string_view exe_name) {
  win::Invocation full = inv;
  const fs::path tool = win32::tool_path(exe_name);
  full.program = win32::path_text(tool);
  auto line = win::command_line(full);
  if (!line) {
    CaptureResult r;
    r.start_error = line.error().message();
    return r;
  }
  return win32::run_tool(tool, win32::wide(*line), false);
}

bool valid_target(std::uint32_t pid) { return pid != 0 && pid != ::GetCurrentProcessId(); }

}  // namespace

// One query gives every field at once here.
std::vector<ProcessRecord> list_command_lines() { return list_processes(); }

std::vector<ProcessRecord> list_processes() {
  std::vector<ProcessRecord> out;
  const auto r = run_invocation(win::process_listing_invocation(), "powershell.exe");
  if (!r.started || r.exit_code != 0) return out;
  for (auto& p : win::parse_win32_processes(r.out)) out.emplace_back(p.pid, p.parent_pid, std::move(p.command_line));
  return out;
}

void request_close(std::uint32_t pid) {
  if (valid_target(pid)) (void)run_invocation(win::taskkill_polite_invocation(pid), "taskkill.exe");
}

void terminate_tree(std::uint32_t pid) {
  if (valid_target(pid)) (void)run_invocation(win::taskkill_forced_invocation(pid), "taskkill.exe");
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

bool process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  const auto r = run_invocation(win::tasklist_invocation(pid), "tasklist.exe");
  return r.started && r.exit_code == 0 && win::tasklist_reports_alive(r.out);
}

// Each process is watched through its handle, so the wait ends with the last exit; a
// process whose handle cannot be opened (another user's, or already gone) is asked
// through tasklist every `fallback_poll`.
bool wait_for_exit(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds fallback_poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<HANDLE> handles;
  std::vector<std::uint32_t> checked;
  for (const auto pid : pids) {
    if (pid == 0) continue;
    if (HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid)) {
      handles.push_back(h);
    } else {
      checked.push_back(pid);
    }
  }
  const auto left = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now >= deadline ? std::chrono::milliseconds(0)
                           : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
  };
  bool all_ended = true;
  for (HANDLE h : handles) {
    if (all_ended && ::WaitForSingleObject(h, static_cast<DWORD>(left().count())) != WAIT_OBJECT_0) all_ended = false;
    ::CloseHandle(h);
  }
  while (all_ended && !checked.empty()) {
    std::erase_if(checked, [](std::uint32_t pid) { return !process_alive(pid); });
    if (checked.empty()) break;
    const auto wait = std::min(left(), fallback_poll);
    if (wait.count() == 0) return false;
    ::Sleep(static_cast<DWORD>(wait.count()));
  }
  return all_ended;
}

// Windows itself refuses to move a folder while a file under it is open, so the move
// reports those processes' presence and nothing needs to look for them first.
std::vector<FolderUser> processes_using(const fs::path&) { return {}; }

}  // namespace velmora::platform
