// The PATH search (`where`, and PATHEXT for a folder-by-folder look), npm's per-user folder
// and the usual install folders of desktop applications.
#include <windows.h>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/program_search.h"
#include "platform/windows/command_line_text.h"
#include "platform/windows/commands_text.h"
#include "platform/windows/output_text.h"
#include "platform/windows/win32.h"

namespace velmora::platform {
namespace {

// Either slash makes it a path; a drive-relative "C:tool" still counts as a bare name.
bool has_separator(const fs::path& p) { return p.native().find_first_of(L"\\/") != std::wstring::npos; }

}  // namespace

// A command with a separator is checked as the file it names, with no PATH search and no extension
// added. A bare name goes to where.exe, and only its first match counts: if that is not a regular
// file, later matches are not tried.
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
  if (!r || r->exit_code != 0) return std::nullopt;
  const auto first = win::where_first_line(r->out);
  if (!first) return std::nullopt;
  const fs::path found = win32::path_of(*first);
  if (!platform::is_regular_file(found)) return std::nullopt;
  return found;
}

// Walks PATH in order and tries every PATHEXT extension in one folder before moving to the next,
// so folder order outranks extension order. With ".COM;.EXE", "tool" is tried in the first folder
// as tool.COM, then tool.EXE. The extension is always appended; the bare name itself is never
// tested.
std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir) {
  if (command.empty() || has_separator(win32::path_of(command))) return std::nullopt;
  const std::wstring path = win32::wide(env_var("PATH").value_or(""));
  std::wstring exts = win32::wide(env_var("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
  const std::wstring skip = (skip_dir / L"").lexically_normal().native();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(L';', start);
    std::wstring entry = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // PATH entries may be quoted; the quotes are not part of the folder's name.
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
    const fs::path dir(entry);
    const std::wstring have = (dir / L"").lexically_normal().native();
    // Relative entries are passed over because their meaning would change with the current folder.
    const bool skipped = entry.empty() || !dir.is_absolute() ||
                         ::CompareStringOrdinal(have.c_str(), static_cast<int>(have.size()), skip.c_str(), static_cast<int>(skip.size()),
                                                TRUE) == CSTR_EQUAL;
    if (!skipped) {
      for (std::size_t e = 0;;) {
        const std::size_t next = exts.find(L';', e);
        const std::wstring ext = exts.substr(e, next == std::wstring::npos ? std::wstring::npos : next - e);
        // A doubled or trailing semicolon leaves an empty piece, which would otherwise test the
        // name without an extension.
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

// Compares folders as text in the same normalised form as the search above, without looking at the
// disk, so a folder that does not exist can still be on PATH.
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

// Lists places to look without checking that any exists; the per-user folder comes first. For
// "editor" each program folder gives editor\editor.exe, then Editor\editor.exe.
std::vector<fs::path> desktop_candidates(const std::string& exe_name) {
  std::vector<fs::path> out;
  std::string capital = exe_name;
  // Only an ASCII lower-case first letter changes; for other names both spellings are equal and
  // the same path is listed twice.
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  const fs::path exe = win32::path_of(exe_name + ".exe");
  if (auto local = env_var("LOCALAPPDATA")) out.push_back(win32::path_of(*local) / L"Programs" / win32::path_of(exe_name) / exe);
  // In a 32-bit process ProgramFiles names the x86 folder and ProgramW6432 the 64-bit one.
  // Variables that name the same folder produce repeated candidates.
  for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    if (auto dir = env_var(var)) {
      out.push_back(win32::path_of(*dir) / win32::path_of(exe_name) / exe);
      out.push_back(win32::path_of(*dir) / win32::path_of(capital) / exe);
    }
  }
  return out;
}

}  // namespace velmora::platform
