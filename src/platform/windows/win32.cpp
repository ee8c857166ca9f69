// Shared Win32 helpers: conversions, error texts, tool paths and process creation.
#include "platform/windows/win32.h"

#include <algorithm>
#include <map>
#include <thread>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/windows/command_line_text.h"

namespace velmora::platform::win32 {

// wchar_t is 16 bits wide on Windows, so the UTF-16 units copy across one for one, surrogate pairs
// included.
std::wstring wide(std::string_view utf8) {
  const std::u16string units = to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view units) { return lossy_utf16(units); }

std::string path_text(const fs::path& p) { return narrow(p.native()); }

fs::path path_of(std::string_view utf8) { return fs::path(wide(utf8)); }

std::string error_text(DWORD code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of &buf and the LocalFree below. IGNORE_INSERTS is needed because no
  // arguments are passed for placeholders such as %1.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n > 0 && buf != nullptr) text = narrow(std::wstring_view(buf, n));
  if (buf != nullptr) ::LocalFree(buf);
  // System messages usually end in a line break, so trimming has to come before the test for the
  // final full stop.
  text = std::string(trim_unicode(text));
  // System texts end in a full stop; the error number follows in parentheses instead.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) text = "Windows error";
  return text + " (os error " + std::to_string(code) + ")";
}

AppError io_error(DWORD code) { return AppError::io(error_text(code)); }

namespace {

fs::path system_folder() {
  wchar_t buf[MAX_PATH + 1];
  const UINT n = ::GetSystemDirectoryW(buf, MAX_PATH + 1);
  // On success n is the length without the terminator; when the buffer is too small it is the size
  // required. Both 0 and a value above MAX_PATH therefore mean buf holds no usable path.
  if (n == 0 || n > MAX_PATH) return fs::path(L"C:\\Windows\\System32");
  return fs::path(std::wstring(buf, n));
}

fs::path windows_folder() {
  wchar_t buf[MAX_PATH + 1];
  const UINT n = ::GetSystemWindowsDirectoryW(buf, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return fs::path(L"C:\\Windows");
  return fs::path(std::wstring(buf, n));
}

}  // namespace

fs::path tool_path(std::string_view exe_name) {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  if (auto dir = env_var("VELMORA_TEST_TOOL_DIR"); dir && !dir->empty()) return path_of(*dir) / path_of(exe_name);
#endif
  // These two do not sit directly in the system folder, which is where the last line looks for any
  // other name.
  if (exe_name == "powershell.exe") return system_folder() / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
  if (exe_name == "explorer.exe") return windows_folder() / L"explorer.exe";
  if (exe_name == "cmd.exe") {
    if (auto comspec = env_var("COMSPEC"); comspec && !comspec->empty()) return path_of(*comspec);
  }
  return system_folder() / path_of(exe_name);
}

namespace {

struct ProcThreadAttributes {
  std::vector<unsigned char> storage;
  // Points into storage, so storage must not be resized once this is set. It stays null until
  // initialisation succeeds, which keeps the destructor from deleting a list that was never set
  // up; the destructor body runs while storage still exists.
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~ProcThreadAttributes() {
    if (list != nullptr) ::DeleteProcThreadAttributeList(list);
  }
};

bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The current environment with `extra` replacing (names compare without case) or adding
// variables, as a sorted UTF-16 block.
std::wstring environment_block(const EnvVars& extra) {
  // Inherited entries whose name appears in extra are skipped first and the replacements appended
  // afterwards, so an override never sits beside the old value.
  std::vector<std::wstring> entries;
  std::vector<std::wstring> extra_names;
  for (const auto& [k, v] : extra) extra_names.push_back(wide(k));
  if (wchar_t* env = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p != L'\0'; p += std::wcslen(p) + 1) {
      std::wstring_view entry(p);
      // Entries such as "=C:=C:\\dir" start with '='; their name runs to the second one.
      const auto eq = entry.find(L'=', 1);
      const std::wstring_view name = entry.substr(0, eq);
      if (std::any_of(extra_names.begin(), extra_names.end(), [&](const std::wstring& n) { return same_name(n, name); })) continue;
      entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(env);
  }
  for (const auto& [k, v] : extra) entries.push_back(wide(k) + L"=" + wide(v));
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block.push_back(L'\0');
  }
  // An empty string ends the block: A=1 and B=2 become "A=1", NUL, "B=2", NUL, NUL.
  block.push_back(L'\0');
  return block;
}

Handle null_device(bool write) {
  // The TRUE makes the handle inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return Handle(
      ::CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

Result<StartedProcess> start_process(const fs::path& application, const std::wstring& command_line, const StartOptions& options) {
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  Handle nul_in, nul_out, nul_err;
  std::vector<HANDLE> inherit;
  if (!options.inherit_console) {
    HANDLE in = options.std_in, out = options.std_out, err = options.std_err;
    if (in == nullptr) {
      nul_in = null_device(false);
      in = nul_in.get();
    }
    if (out == nullptr) {
      nul_out = null_device(true);
      out = nul_out.get();
    }
    if (err == nullptr) {
      nul_err = null_device(true);
      err = nul_err.get();
    }
    if (in == nullptr || out == nullptr || err == nullptr) return fail(last_io_error());
    si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in;
    si.StartupInfo.hStdOutput = out;
    si.StartupInfo.hStdError = err;
    for (HANDLE h : {in, out, err})
      if (std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
  }
  // Only these handles reach the child, whatever other threads make inheritable meanwhile.
  ProcThreadAttributes attrs;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  if (!inherit.empty()) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attrs.storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrs.storage.data());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      attrs.list = list;
      if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(), inherit.size() * sizeof(HANDLE), nullptr,
                                      nullptr)) {
        si.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      }
    }
  }
  if (options.detached) flags |= DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  if (options.no_window) flags |= CREATE_NO_WINDOW;
  if (options.suspended) flags |= CREATE_SUSPENDED;
  std::wstring env;
  if (options.extra_env != nullptr && !options.extra_env->empty()) env = environment_block(*options.extra_env);
  std::wstring line = command_line;  // CreateProcessW may write into it
  PROCESS_INFORMATION pi{};
  const BOOL ok = ::CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                   env.empty() ? nullptr : env.data(), options.working_dir ? options.working_dir->c_str() : nullptr,
                                   &si.StartupInfo, &pi);
  if (!ok) return fail(last_io_error());
  return StartedProcess{Handle(pi.hProcess), Handle(pi.hThread), static_cast<std::uint32_t>(pi.dwProcessId)};
}

namespace {

// Reads until the pipe breaks, which happens once every write handle to it is closed, in this
// process as well as in the child.
void drain(HANDLE pipe, std::string& sink) {
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) sink.append(buf, n);
}

}  // namespace

// Starts the tool suspended, puts it in a job, resumes it and collects its output until the pipes
// close, with an optional watchdog to end it at the limit. Failures to create a pipe or start the
// tool are returned as errors; a timeout or a nonzero exit code is reported inside Captured.
Result<Captured> run_tool(const fs::path& tool, const std::wstring& command_line, bool capture_stderr,
                          std::optional<std::chrono::milliseconds> limit) {
  // Pipe ends are created inheritable for the child's sake; the read ends then have that taken
  // away, as they belong to this side only.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out_r_raw = nullptr, out_w_raw = nullptr, err_r_raw = nullptr, err_w_raw = nullptr;
  if (!::CreatePipe(&out_r_raw, &out_w_raw, &sa, 0)) return fail(last_io_error());
  Handle out_r(out_r_raw), out_w(out_w_raw), err_r, err_w;
  ::SetHandleInformation(out_r.get(), HANDLE_FLAG_INHERIT, 0);
  if (capture_stderr) {
    if (!::CreatePipe(&err_r_raw, &err_w_raw, &sa, 0)) return fail(last_io_error());
    err_r.reset(err_r_raw);
    err_w.reset(err_w_raw);
    ::SetHandleInformation(err_r.get(), HANDLE_FLAG_INHERIT, 0);
  }
  StartOptions opts;
  opts.std_out = out_w.get();
  opts.std_err = capture_stderr ? err_w.get() : nullptr;
  opts.no_window = true;
  // Suspended so that the tool is in the job before it can start any process of its own.
  opts.suspended = true;
  auto started = start_process(tool, command_line, opts);
  // Our copies of the write ends must go before reading starts, or drain would wait forever for an
  // end of file.
  out_w.reset();
  err_w.reset();
  if (!started) return fail(started.error());
  const Handle& process = started->process;
  // A job holds the tool and whatever it starts, so a time limit ends them all.
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.ok()) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &info, sizeof info);
    // Without a job the time limit still works, but reaches the tool's own process only.
    if (!::AssignProcessToJobObject(job.get(), process.get())) job.reset();
  }
  ::ResumeThread(started->thread.get());
  Captured r;

  // A manual-reset event, initially unset; setting it after the tool ends wakes the watchdog
  // early.
  Handle finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::jthread watchdog;
  if (limit && finished.ok()) {
    watchdog = std::jthread([&, deadline = *limit] {
      if (::WaitForSingleObject(finished.get(), static_cast<DWORD>(deadline.count())) == WAIT_TIMEOUT) {
        r.timed_out = true;
        if (job.ok()) ::TerminateJobObject(job.get(), 137);
        ::TerminateProcess(process.get(), 137);
      }
    });
  }
  std::jthread err_reader;
  // Both pipes are read at once: a tool that filled the error pipe while we waited on its output
  // would block, and neither side would move again.
  if (capture_stderr) err_reader = std::jthread([&] { drain(err_r.get(), r.err); });
  drain(out_r.get(), r.out);
  if (err_reader.joinable()) err_reader.join();
  ::WaitForSingleObject(process.get(), INFINITE);
  if (finished.ok()) ::SetEvent(finished.get());
  // Joining comes before timed_out is read, since the watchdog thread writes it.
  if (watchdog.joinable()) watchdog.join();
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  // A timeout always reports 137, whatever code the process ended with.
  r.exit_code = r.timed_out ? 128 + 9 : static_cast<int>(code);
  return r;
}

}  // namespace velmora::platform::win32
