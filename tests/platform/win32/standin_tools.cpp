// Stand-ins for the Windows tools that Wine only stubs (powershell.exe, where.exe,
// taskkill.exe) and for an official desktop application (claude.exe). One
// program; the tests copy it under each name and it acts by the name it was started as.
//
//   powershell.exe -Command <listing>      prints the file named by VELMORA_STANDIN_LISTING
//                                          (a recorded listing), else a live listing in the
//                                          same JSON shape, read from the processes themselves
//   powershell.exe ... -EncodedCommand B64 -- LNK TARGET ARGS DIR STYLE DESC
//                                          checks that B64 is the shortcut script (UTF-16LE,
//                                          Base64) and writes the six values as JSON to LNK
//   where.exe NAME                          PATH search with PATHEXT, every match, as where does
//   taskkill.exe [/F] [/T] /PID N           polite: signals the app's close event; /F /T: ends
//                                          the process and all its descendants
//   claude.exe [--children N] [--ignore-close] ...  stays until closed or killed
#include <windows.h>

#include <tlhelp32.h>
#include <wincrypt.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using ordered_json = nlohmann::ordered_json;

// The first call only asks for the size, the second fills the string. As the length is passed
// explicitly, no terminating zero is counted or written. Empty text returns early because the call
// treats a length of 0 as an error.
std::string utf8(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Works in the same two steps as utf8. The size is in UTF-16 units, so the two bytes of an
// accented letter such as é become one unit.
std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Writes to the handle directly, past the C runtime's text mode, which would turn the \r\n in the
// messages into \r\r\n.
void write_out(std::string_view bytes) {
  DWORD n = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

void write_err(std::string_view bytes) {
  DWORD n = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

// The app creates the event under this name and taskkill opens it, so the pid is all the two need
// to share. For pid 312 the name ends in "close-312". "Local\" keeps it within the logon session.
std::wstring close_event_name(DWORD pid) { return L"Local\\velmora-standin-close-" + std::to_wstring(pid); }

struct Proc {
  DWORD pid;
  DWORD parent;
  std::wstring exe;
};

// Gives the processes as they were at one moment. If no snapshot can be taken the list is empty,
// which callers cannot tell from a system without processes.
std::vector<Proc> snapshot() {
  std::vector<Proc> out;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W e{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  e.dwSize = sizeof e;
  for (BOOL ok = ::Process32FirstW(snap, &e); ok; ok = ::Process32NextW(snap, &e))
    out.push_back({e.th32ProcessID, e.th32ParentProcessID, e.szExeFile});
  ::CloseHandle(snap);
  return out;
}

// The command line of another process, read from its process parameters.
std::optional<std::wstring> command_line_of(DWORD pid) {
  // Access can be refused, or the process may have ended since the snapshot. No value is then an
  // ordinary answer, and the listing prints null for it.
  HANDLE h = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (h == nullptr) return std::nullopt;
  std::optional<std::wstring> out;
  PROCESS_BASIC_INFORMATION pbi{};
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  // Follows a chain: the query gives the address of the PEB, the PEB points to the parameters, and
  // those point to the text. All of them are addresses in the other process, so each block must be
  // copied over before the next pointer can be used, and the order of the conditions matters.
  if (::NtQueryInformationProcess(h, ProcessBasicInformation, &pbi, sizeof pbi, nullptr) >= 0 && pbi.PebBaseAddress != nullptr &&
      ::ReadProcessMemory(h, pbi.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ::ReadProcessMemory(h, peb.ProcessParameters, &params, sizeof params, nullptr) && params.CommandLine.Length > 0) {
    // Length counts bytes without a terminating zero: 20 bytes make a string of 10 characters.
    std::wstring line(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (::ReadProcessMemory(h, params.CommandLine.Buffer, line.data(), params.CommandLine.Length, nullptr)) out = line;
  }
  ::CloseHandle(h);
  return out;
}

// Acts on the first of the two options it knows and passes over whatever stands before it. Without
// either it fails with 1, so a call of an unexpected form shows up as an error.
int powershell(const std::vector<std::wstring>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"-EncodedCommand") {
      // The decoded text must equal this one to the last newline. When the script that the program
      // sends changes, this copy has to change with it.
      static const char* const kScript =
          "\n$ws = New-Object -ComObject WScript.Shell\n$lnk = $ws.CreateShortcut($args[0])\n$lnk.TargetPath = $args[1]\n"
          "$lnk.Arguments = $args[2]\n$lnk.WorkingDirectory = $args[3]\n$lnk.WindowStyle = [int]$args[4]\n"
          "$lnk.Description = $args[5]\n$lnk.Save()\n";
      // Base64 of the script's UTF-16LE text, decoded by the system's own decoder.
      if (i + 1 >= args.size()) return 1;
      const std::string b64 = utf8(args[i + 1]);
      DWORD size = 0;
      std::string bytes;
      // Asks for the size first, then decodes. If the text is not Base64, bytes stays empty, and
      // the comparison below rejects it like any other wrong script.
      if (::CryptStringToBinaryA(b64.c_str(), static_cast<DWORD>(b64.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr)) {
        bytes.resize(size);
        ::CryptStringToBinaryA(b64.c_str(), static_cast<DWORD>(b64.size()), CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()),
                               &size, nullptr, nullptr);
      }
      std::wstring script(bytes.size() / 2, L'\0');
      std::memcpy(script.data(), bytes.data(), script.size() * 2);
      if (script != wide(kScript)) {
        write_err("stand-in powershell: the encoded command is not the shortcut script\r\n");
        return 1;
      }
      // The six values stand at i + 3 to i + 8, so the list must be exactly i + 9 long: with the
      // option at index 0, nine arguments. An empty value still has to be passed as an argument of
      // its own.
      if (i + 2 >= args.size() || args[i + 2] != L"--" || args.size() != i + 9) {
        write_err("stand-in powershell: expected -- and six values\r\n");
        return 1;
      }
      ordered_json j;
      const char* names[] = {"path", "target", "arguments", "workingDirectory", "windowStyle", "description"};
      // All six are stored as strings, the window style too, so a test sees exactly what was
      // passed.
      for (std::size_t k = 0; k < 6; ++k) j[names[k]] = utf8(args[i + 3 + k]);
      std::ofstream out(std::filesystem::path(args[i + 3]), std::ios::binary | std::ios::trunc);
      out << j.dump();
      // Covers a failed open as well, for example in a folder that does not exist, because writing
      // to a stream that never opened leaves it in the failed state.
      if (!out) {
        write_err("Exception calling \"Save\" with \"0\" argument(s): \"Unable to save shortcut\"\r\n");
        return 1;
      }
      return 0;
    }
    if (args[i] == L"-Command") {
      wchar_t listing[MAX_PATH * 4];
      const DWORD n = ::GetEnvironmentVariableW(L"VELMORA_STANDIN_LISTING", listing, MAX_PATH * 4);
      // The call returns 0 when the variable is unset or empty, and the size it needs when the
      // buffer is too small. Both cases go on to the live listing.
      if (n > 0 && n < MAX_PATH * 4) {
        std::ifstream in(std::filesystem::path(std::wstring(listing, n)), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        write_out(ss.str());
        return 0;
      }
      ordered_json list = ordered_json::array();
      for (const auto& p : snapshot()) {
        ordered_json o;
        o["ProcessId"] = p.pid;
        o["ParentProcessId"] = p.parent;
        // A process whose command line cannot be read stays in the list with its two ids and a
        // null, so parent links through it are kept.
        if (auto line = command_line_of(p.pid))
          o["CommandLine"] = utf8(*line);
        else
          o["CommandLine"] = nullptr;
        list.push_back(o);
      }
      write_out(list.dump() + "\r\n");
      return 0;
    }
  }
  write_err("stand-in powershell: unexpected arguments\r\n");
  return 1;
}

int where(const std::vector<std::wstring>& args) {
  if (args.size() != 1) return 2;
  wchar_t path[32767], pathext[2048];
  const DWORD np = ::GetEnvironmentVariableW(L"PATH", path, 32767);
  const DWORD ne = ::GetEnvironmentVariableW(L"PATHEXT", pathext, 2048);
  // The empty extension comes first, so the name is tried as given before any extension is added.
  // For "tool" in C:\bin that means C:\bin\tool, then C:\bin\tool.COM and so on.
  std::vector<std::wstring> exts{L""};
  std::wstringstream es(ne > 0 ? std::wstring(pathext, ne) : L".COM;.EXE;.BAT;.CMD");
  for (std::wstring e; std::getline(es, e, L';');)
    if (!e.empty()) exts.push_back(e);
  std::string out;
  std::wstringstream ps(np > 0 ? std::wstring(path, np) : L"");
  for (std::wstring dir; std::getline(ps, dir, L';');) {
    // Two semicolons in a row give an empty entry. It has to be skipped before dir.back() below,
    // which needs at least one character.
    if (dir.empty()) continue;
    for (const auto& e : exts) {
      const std::wstring candidate = dir + (dir.back() == L'\\' ? L"" : L"\\") + args[0] + e;
      const DWORD a = ::GetFileAttributesW(candidate.c_str());
      // The search goes on after a match. The output is ordered by PATH folder first and by
      // extension within a folder, so its first line is the match that comes earliest on PATH.
      if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) out += utf8(candidate) + "\r\n";
    }
  }
  if (out.empty()) {
    write_err("INFO: Could not find files for the given pattern(s).\r\n");
    return 1;
  }
  write_out(out);
  return 0;
}

bool alive(DWORD pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (h == nullptr) return false;
  DWORD code = 0;
  // Opening the process is not proof enough: an ended process can still be opened while someone
  // holds a handle to it. The exit code tells the two apart.
  const bool running = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  ::CloseHandle(h);
  return running;
}

// Gives 0 when the key is absent, is the last argument, or is followed by something that is not a
// number. taskkill treats 0 as a process that was not found.
DWORD pid_after(const std::vector<std::wstring>& args, const wchar_t* key) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == key) return static_cast<DWORD>(std::wcstoul(args[i + 1].c_str(), nullptr, 10));
  return 0;
}

int taskkill(const std::vector<std::wstring>& args) {
  bool forced = false, tree = false;
  for (const auto& a : args) {
    if (a == L"/F") forced = true;
    if (a == L"/T") tree = true;
  }
  const DWORD pid = pid_after(args, L"/PID");
  if (pid == 0 || !alive(pid)) {
    write_err("ERROR: The process \"" + std::to_string(pid) + "\" not found.\r\n");
    return 128;
  }
  if (!forced) {
    // Real taskkill posts WM_CLOSE to the windows; the stand-in app listens on an event.
    // The app may still be starting: its event comes a moment after its process does (as a
    // real app's window does), so the close is not lost to that moment.
    HANDLE ev = nullptr;
    // At most 100 tries with 50 ms between them, so about five seconds. The loop also stops as
    // soon as the process has ended, since its event can then no longer appear.
    for (int tries = 0; ev == nullptr && tries < 100 && alive(pid); ++tries) {
      ev = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, close_event_name(pid).c_str());
      if (ev == nullptr) ::Sleep(50);
    }
    if (ev == nullptr) return 1;
    ::SetEvent(ev);
    ::CloseHandle(ev);
    write_out("SUCCESS: Sent termination signal to the process with PID " + std::to_string(pid) + ".\r\n");
    return 0;
  }
  // Grows while it is walked, which is why the loop goes by index: push_back may move the
  // elements. If 10 started 11 and 12, and 11 started 13, the order becomes 10, 11, 12, 13.
  std::vector<DWORD> order{pid};
  if (tree) {
    const auto procs = snapshot();
    // Windows reuses pids, so parent ids can form a circle. Taking each pid only once makes the
    // walk end.
    std::set<DWORD> seen{pid};
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& p : procs)
        if (p.parent == order[i] && seen.insert(p.pid).second) order.push_back(p.pid);
  }
  // Goes backwards, so descendants end before the process that started them: 13, 12, 11, 10 in the
  // example.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // SYNCHRONIZE is needed for the wait below. TerminateProcess returns before the process is
    // really gone, so up to five seconds are allowed for that before the success line is written.
    HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *it);
    if (h == nullptr) continue;
    ::TerminateProcess(h, 1);
    ::WaitForSingleObject(h, 5000);
    ::CloseHandle(h);
    write_out("SUCCESS: The process with PID " + std::to_string(*it) + " has been terminated.\r\n");
  }
  return 0;
}

int app(const std::vector<std::wstring>& args, const std::wstring& self) {
  bool ignore_close = false;
  int children = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Answers while the arguments are still being read, so no child is started and no event is
    // created.
    if (args[i] == L"--version") {
      write_out("9.9.9 (stand-in)\r\n");
      return 0;
    }
    if (args[i] == L"--ignore-close") ignore_close = true;
    if (args[i] == L"--children" && i + 1 < args.size()) children = std::stoi(args[i + 1]);
  }
  for (int c = 0; c < children; ++c) {
    // CreateProcessW may write into the command line, so it needs a string of its own and not a
    // literal. The children get only --aux, so they start no children themselves and wait for
    // their own close event.
    std::wstring line = L"\"" + self + L"\" --aux";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
    }
  }
  // Created after the children, so once taskkill can open the event, the attempts to start them
  // are over. It is a manual-reset event, which stays set until ResetEvent; without that call,
  // --ignore-close would spin after the first request.
  HANDLE ev = ::CreateEventW(nullptr, TRUE, FALSE, close_event_name(::GetCurrentProcessId()).c_str());
  for (;;) {
    ::WaitForSingleObject(ev, INFINITE);
    if (!ignore_close) return 0;
    ::ResetEvent(ev);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t self_buf[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, self_buf, MAX_PATH * 4);
  const std::wstring self(self_buf, n);
  // If the path holds no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is the name.
  std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
  // File names on Windows ignore case, so a start as PowerShell.EXE has to match too.
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (name == L"powershell.exe") return powershell(args);
  if (name == L"where.exe") return where(args);
  if (name == L"taskkill.exe") return taskkill(args);
  // Any name other than the three tools acts as the desktop app, so a copy needs no entry here to
  // serve as one.
  return app(args, self);
}
