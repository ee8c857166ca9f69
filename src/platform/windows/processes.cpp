// The process listing through the system itself (a Toolhelp snapshot, and each command
// line read from its process; the environment too of the programs a query names), with PowerShell's Win32_Process as the fallback; ending
// processes through taskkill; liveness from the process's own handle. Each tool is waited
// for; a tool that cannot be started or fails counts as an empty listing or nothing done.
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/processes.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/output_text.h"
#include "platform/windows/process_listing.h"
#include "platform/windows/win32.h"

namespace velmora::platform {
namespace {

Result<Captured> run_invocation(const win::Invocation& inv, std::string_view exe_name) {
  win::Invocation full = inv;
  const fs::path tool = win32::tool_path(exe_name);
  full.program = win32::path_text(tool);
  auto line = win::command_line(full);
  if (!line) return fail(line.error());
  return win32::run_tool(tool, win32::wide(*line), false);
}

bool valid_target(std::uint32_t pid) { return pid != 0 && pid != ::GetCurrentProcessId(); }

using QueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

constexpr ULONG kBasicInformation = 0;
constexpr ULONG kCommandLineInformation = 60;  // Windows 8.1 and later
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kInvalidInfoClass = static_cast<LONG>(0xC0000003);
constexpr LONG kNotImplemented = static_cast<LONG>(0xC0000002);
constexpr LONG kNotSupported = static_cast<LONG>(0xC00000BB);
// A command line is a UNICODE_STRING: at most 65534 bytes of text behind its header.
constexpr ULONG kLargestAnswer = sizeof(UNICODE_STRING) + 65536;

// Whether the system answers the command-line class. Wine 8 does not (it answers
// "invalid class" with no size), so the size query must not be retried on that answer:
// learned once from the first process, then the parameters block is read instead.
enum class ClassState : int { Unknown, Answers, Missing };
std::atomic<ClassState> g_command_line_class{ClassState::Unknown};

enum class LineRead { Read, Unreadable, ClassMissing };

// The command line through the command-line class: the size first, then the UNICODE_STRING
// and its text in one buffer. A line that grows between the two calls is asked for again,
// a bounded number of times.
LineRead read_by_class(QueryInformationProcess query, HANDLE process, std::wstring& line) {
  ULONG needed = 0;
  LONG status = query(process, kCommandLineInformation, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer;  // aligned for the UNICODE_STRING at its start
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (status == kInvalidInfoClass || status == kNotImplemented || status == kNotSupported) return LineRead::ClassMissing;
    if (status != kInfoLengthMismatch && status != kBufferTooSmall && status != kBufferOverflow) return LineRead::Unreadable;
    if (needed < sizeof(UNICODE_STRING) || needed > kLargestAnswer) return LineRead::Unreadable;
    buffer.assign((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    const ULONG size = needed;
    status = query(process, kCommandLineInformation, buffer.data(), size, &needed);
    if (status < 0) continue;
    const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    // The text must lie inside the answer, behind its header; anything else is not trusted.
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto chars = reinterpret_cast<std::uintptr_t>(text->Buffer);
    if (text->Length == 0 || chars < begin + sizeof(UNICODE_STRING) || chars > begin + size || text->Length > begin + size - chars)
      return LineRead::Unreadable;
    line.assign(text->Buffer, text->Length / sizeof(wchar_t));
    return LineRead::Read;
  }
  return LineRead::Unreadable;
}

// The process parameters block as far as its environment pointer: the documented head, and
// the one field after it, where every Windows since NT (and Wine) keeps it.
struct ParametersHead {
  RTL_USER_PROCESS_PARAMETERS documented;
  PVOID environment;
};
static_assert(offsetof(ParametersHead, environment) == offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine) + sizeof(UNICODE_STRING));

// The parameters block, found through the process environment block (PEB).
bool read_parameters(QueryInformationProcess query, HANDLE process, ParametersHead& parameters) {
  PROCESS_BASIC_INFORMATION basic{};
  if (query(process, kBasicInformation, &basic, sizeof basic, nullptr) < 0 || basic.PebBaseAddress == nullptr) return false;
  PEB peb{};
  SIZE_T got = 0;
  if (!::ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &got) || got != sizeof peb || peb.ProcessParameters == nullptr)
    return false;
  return ::ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &got) && got == sizeof parameters;
}

// Where the command-line class is missing: the line from the process's parameters block.
bool read_from_parameters(QueryInformationProcess query, HANDLE process, std::wstring& line) {
  ParametersHead parameters{};
  if (!read_parameters(query, process, parameters)) return false;
  SIZE_T got = 0;
  const UNICODE_STRING& text = parameters.documented.CommandLine;
  if (text.Length == 0 || text.Buffer == nullptr) return false;
  line.assign(text.Length / sizeof(wchar_t), L'\0');
  return ::ReadProcessMemory(process, text.Buffer, line.data(), text.Length, &got) && got == text.Length;
}

// The command line of one process, or nothing when it cannot be opened or read.
std::optional<std::wstring> command_line_of(QueryInformationProcess query, DWORD pid) {
  std::wstring line;
  if (g_command_line_class.load(std::memory_order_relaxed) != ClassState::Missing) {
    win32::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.ok()) return std::nullopt;
    switch (read_by_class(query, process.get(), line)) {
      case LineRead::Read:
        g_command_line_class.store(ClassState::Answers, std::memory_order_relaxed);
        return line;
      case LineRead::Unreadable:
        return std::nullopt;
      case LineRead::ClassMissing:
        g_command_line_class.store(ClassState::Missing, std::memory_order_relaxed);
        break;
    }
  }
  win32::Handle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process.ok() || !read_from_parameters(query, process.get(), line)) return std::nullopt;
  return line;
}

// An environment larger than this is read only this far (its later variables are lost).
constexpr std::size_t kLargestEnvironment = std::size_t{1} << 20;  // bytes
constexpr std::uintptr_t kPage = 4096;

// The environment block ("NAME=value" entries, each ending in a NUL, an empty one last),
// read page by page so that a block ending just before unreadable memory is still read
// whole. Only complete entries are kept of a block cut short.
std::wstring environment_block(HANDLE process, PVOID at) {
  std::wstring block;
  auto address = reinterpret_cast<std::uintptr_t>(at);
  if (address == 0 || address % sizeof(wchar_t) != 0) return block;
  std::vector<wchar_t> chunk;
  bool ended = false;
  while (!ended && block.size() * sizeof(wchar_t) < kLargestEnvironment) {
    const std::size_t bytes = kPage - address % kPage;
    chunk.assign(bytes / sizeof(wchar_t), L'\0');
    SIZE_T got = 0;
    if (!::ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), chunk.data(), bytes, &got) || got == 0) break;
    const std::size_t units = got / sizeof(wchar_t);
    for (std::size_t i = 0; i < units; ++i) {
      // Two NULs in a row (across chunks too) end the block.
      if (chunk[i] == L'\0' && (block.empty() || block.back() == L'\0')) {
        ended = true;
        break;
      }
      block.push_back(chunk[i]);
    }
    address += got;
  }
  if (!ended) {
    const auto last = block.rfind(L'\0');
    block.resize(last == std::wstring::npos ? 0 : last + 1);
  }
  return block;
}

// This user's account, for telling our processes from others'.
bool same_user(HANDLE process) {
  const auto user_of = [](HANDLE token, std::vector<std::uint64_t>& buffer) -> PSID {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return nullptr;
    buffer.assign(size / sizeof(std::uint64_t) + 1, 0);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return nullptr;
    return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  };
  static std::vector<std::uint64_t> mine_buffer;
  static const PSID mine = [&] {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return PSID{};
    win32::Handle owned(token);
    return user_of(owned.get(), mine_buffer);
  }();
  HANDLE token = nullptr;
  if (mine == nullptr || !::OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  win32::Handle owned(token);
  std::vector<std::uint64_t> buffer;
  const PSID theirs = user_of(owned.get(), buffer);
  return theirs != nullptr && ::EqualSid(theirs, mine);
}

// The queried variables of one of this user's processes, read from its parameters block.
EnvValues queried_environment(QueryInformationProcess query, DWORD pid, const EnvironmentQuery& wanted) {
  win32::Handle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process.ok() || !same_user(process.get())) return {};
  ParametersHead parameters{};
  if (!read_parameters(query, process.get(), parameters)) return {};
  const std::wstring block = environment_block(process.get(), parameters.environment);
  return kept_variables(win32::narrow(block), wanted);
}

}  // namespace

namespace win32 {

std::optional<std::vector<ProcessRecord>> list_processes_native(const char* query_entry, const EnvironmentQuery& wanted) {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto query =
      ntdll == nullptr ? nullptr : reinterpret_cast<QueryInformationProcess>(reinterpret_cast<void*>(::GetProcAddress(ntdll, query_entry)));
  if (query == nullptr) return std::nullopt;
  Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.ok()) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!::Process32FirstW(snapshot.get(), &entry)) return std::nullopt;
  std::vector<ProcessRecord> out;
  do {
    // Pid 0 is the idle process, never a program; PowerShell's parser drops it too.
    if (entry.th32ProcessID == 0) continue;
    auto line = command_line_of(query, entry.th32ProcessID);
    if (!line || line->empty()) continue;
    EnvValues env;
    if (!wanted.empty() && wanted.names_program(win32::narrow(entry.szExeFile)))
      env = queried_environment(query, entry.th32ProcessID, wanted);
    out.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID, narrow(*line), std::vector<std::string>{}, std::string{},
                     std::move(env));
  } while (::Process32NextW(snapshot.get(), &entry));
  return out;
}

std::vector<ProcessRecord> list_processes_powershell() {
  std::vector<ProcessRecord> out;
  const auto r = run_invocation(win::process_listing_invocation(), "powershell.exe");
  if (!r || r->exit_code != 0) return out;
  for (auto& p : win::parse_win32_processes(r->out)) out.emplace_back(p.pid, p.parent_pid, std::move(p.command_line));
  return out;
}

std::vector<ProcessRecord> list_processes_via(const char* query_entry, const EnvironmentQuery& wanted) {
  if (auto native = list_processes_native(query_entry, wanted)) return std::move(*native);
  return list_processes_powershell();
}

}  // namespace win32

// One pass gives every field at once here.
std::vector<ProcessRecord> list_command_lines(const EnvironmentQuery& query) { return list_processes(query); }

std::vector<ProcessRecord> list_processes(const EnvironmentQuery& query) { return win32::list_processes_via(win32::kQueryEntry, query); }

void request_close(std::uint32_t pid) {
  if (valid_target(pid)) (void)run_invocation(win::taskkill_polite_invocation(pid), "taskkill.exe");
}

void terminate_tree(std::uint32_t pid) {
  if (valid_target(pid)) (void)run_invocation(win::taskkill_forced_invocation(pid), "taskkill.exe");
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  HANDLE opened = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!opened) return std::nullopt;
  win32::Handle process(opened);
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

bool process_alive(std::uint32_t pid) {
  if (pid == 0) return false;
  HANDLE opened = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  // A process of another user (or a protected one) exists though it cannot be opened; an id
  // that names no process is refused as an invalid parameter.
  if (!opened) return ::GetLastError() == ERROR_ACCESS_DENIED;
  win32::Handle process(opened);
  // Signalled once it has ended, even while others still hold its handle.
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Each process is watched through its handle, so the wait ends with the last exit; a
// process whose handle cannot be opened (another user's, or already gone) is asked about
// every `fallback_poll`.
bool wait_for_exit(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds timeout, std::chrono::milliseconds fallback_poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<win32::Handle> handles;
  std::vector<std::uint32_t> checked;
  for (const auto pid : pids) {
    if (pid == 0) continue;
    if (win32::Handle h(::OpenProcess(SYNCHRONIZE, FALSE, pid)); h.ok()) {
      handles.push_back(std::move(h));
    } else {
      checked.push_back(pid);
    }
  }
  const auto left = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now >= deadline ? std::chrono::milliseconds(0) : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
  };
  bool all_ended = true;
  for (const auto& h : handles) {
    if (all_ended && ::WaitForSingleObject(h.get(), static_cast<DWORD>(left().count())) != WAIT_OBJECT_0) all_ended = false;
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
