#include "shell/updater/install.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "base/log.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>

#include "base/utf8.h"

#include <algorithm>
#include <atomic>
#endif

namespace velmora::updater {

namespace fs = std::filesystem;

namespace {

// One processor as the two formats name it.
struct Machine {
  std::string_view arch;  // the part of a target after the system, "x86_64"
  int elf_class;          // 1: 32-bit, 2: 64-bit
  unsigned elf_machine;
  unsigned pe_machine;  // 0: no Windows build for it
};
constexpr Machine kMachines[] = {
    {"x86_64", 2, 62, 0x8664}, {"aarch64", 2, 183, 0xAA64}, {"i686", 1, 3, 0x14C}, {"armv7", 1, 40, 0}, {"riscv64", 2, 243, 0},
};

unsigned little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + out;
}

// Why `bytes` cannot run on `target`; nullopt when they can.
std::optional<std::string> not_a_program_for(std::string_view bytes, std::string_view target) {
  const auto dash = target.find('-');
  const std::string_view system = target.substr(0, dash);
  const std::string_view arch = dash == std::string_view::npos ? std::string_view() : target.substr(dash + 1);
  const Machine* want = nullptr;
  for (const Machine& m : kMachines)
    if (m.arch == arch) want = &m;
  const std::string not_a_program = "the update package is not a program for this system (" + std::string(target) + ")";
  auto foreign = [&](std::string_view built_for) {
    return "the update package is a program for " + std::string(system) + "-" + std::string(built_for) + ", not for this system (" +
           std::string(target) + ")";
  };
  if (system == "linux") {
    // e_ident: magic, class, byte order; e_machine at 18 in the file's byte order.
    if (bytes.size() < 20 || !bytes.starts_with("\x7f"
                                                "ELF"))
      return not_a_program;
    const int elf_class = static_cast<unsigned char>(bytes[4]);
    if (static_cast<unsigned char>(bytes[5]) != 1) return foreign("big-endian");
    const unsigned machine = little_endian(bytes, 18, 2);
    for (const Machine& m : kMachines) {
      if (m.elf_machine != machine || m.elf_class != elf_class) continue;
      if (&m == want) return std::nullopt;
      return foreign(m.arch);
    }
    return foreign("machine " + hex(machine) + (elf_class == 1 ? " (32-bit)" : elf_class == 2 ? " (64-bit)" : ""));
  }
  if (system == "windows") {
    // The DOS stub's e_lfanew leads to "PE\0\0" and the COFF header's machine.
    if (bytes.size() < 0x40 || !bytes.starts_with("MZ")) return not_a_program;
    const std::size_t pe = little_endian(bytes, 0x3C, 4);
    if (pe > bytes.size() || bytes.size() - pe < 6 || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return not_a_program;
    const unsigned machine = little_endian(bytes, pe + 4, 2);
    for (const Machine& m : kMachines) {
      if (m.pe_machine == 0 || m.pe_machine != machine) continue;
      if (&m == want) return std::nullopt;
      return foreign(m.arch);
    }
    return foreign("machine " + hex(machine));
  }
  return not_a_program;
}

}  // namespace

Status check_program_for(std::string_view bytes, std::string_view target) {
  if (auto why = not_a_program_for(bytes, target)) return fail(AppError::of<Err::UpdateNotAProgram>(*why));
  return {};
}

#ifdef __linux__

namespace {

// Closes a descriptor and, unless released, removes the temporary file behind it.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void keep() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

AppError os_failure(const std::string& what, int err) {
  return AppError::of<Err::UpdateInstallFailed>(what, std::generic_category().message(err) + " (os error " + std::to_string(err) + ")");
}

}  // namespace

fs::path current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // After the file was replaced, the kernel reports the old inode's name with this suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = exe.string();
  if (text.ends_with(kDeleted) && !fs::exists(exe, ec)) exe = text.substr(0, text.size() - kDeleted.size());
  return exe;
}

bool looks_executable(std::string_view bytes) {
  return bytes.starts_with(
      "\x7f"
      "ELF");
}

bool updated_by_package_manager(const fs::path& program_in, const fs::path& dpkg_info_dir) {
  std::error_code ec;
  fs::path program = fs::weakly_canonical(program_in, ec);
  if (ec) program = program_in;  // a folder on the way the user cannot enter: access() says so below
  // The update is written beside the program and renamed over it: both must be writable.
  // Only a refusal counts; a program that is missing is reported as such by the install.
  const auto refused = [](const fs::path& p) {
    return ::access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
  };
  if (refused(program) || refused(program.parent_path())) return true;
  // dpkg's list names paths as the package holds them (/bin/... on a merged /usr as well).
  std::ifstream list(dpkg_info_dir / "velmora.list");
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() != '/') continue;
    if (line == program.string() || fs::weakly_canonical(line, ec) == program) return true;
  }
  return false;
}

Status replace_executable(const fs::path& target_in, std::string_view bytes) {
  std::error_code ec;
  // Replace the file a link points to, not the link (e.g. a launcher in ~/.local/bin).
  const fs::path target = fs::weakly_canonical(target_in, ec);
  if (ec || !fs::is_regular_file(target, ec)) {
    return fail(AppError::of<Err::UpdateProgramMissing>(target_in.string()));
  }
  const fs::path folder = target.parent_path();

  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_failure("cannot write the update into " + folder.string(), errno));
  TempFile temp(fd, pattern);

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_failure("cannot write the update into " + folder.string(), errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(temp.fd(), 0755) != 0) return fail(os_failure("cannot make the update executable", errno));
  if (::fsync(temp.fd()) != 0) return fail(os_failure("cannot flush the update to disk", errno));
  if (temp.close() != 0) return fail(os_failure("cannot flush the update to disk", errno));
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    return fail(os_failure("cannot replace " + target.string(), errno));
  }
  temp.keep();

  // The new program is in place; a folder that cannot be flushed only risks the rename on a
  // power loss, so it is reported but does not turn the installation into a failure.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    const int err = errno;
    log_line("update installed, but " + folder.string() + " could not be flushed: " + std::generic_category().message(err));
  }
  if (dir >= 0) ::close(dir);
  return {};
}

int remove_replaced_programs(const fs::path&) { return 0; }  // a rename over the program leaves nothing aside

#elif defined(_WIN32)

namespace {

std::string utf8(const std::wstring& text) { return lossy_utf16(text); }

std::string shown(const fs::path& p) { return utf8(p.wstring()); }

AppError os_failure(const std::string& what, DWORD err) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   err, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n != 0 && buffer != nullptr ? utf8(std::wstring(buffer, n)) : std::string("system error");
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) text.pop_back();
  return AppError::of<Err::UpdateInstallFailed>(what, text + " (os error " + std::to_string(err) + ")");
}

// A name no other file in the folder has: "<stem>-<process>-<count>-<tick>".
std::wstring unique_suffix() {
  static std::atomic<unsigned> counter{0};
  return std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount64());
}

bool access_refused(DWORD err) { return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT || err == ERROR_PRIVILEGE_NOT_HELD; }

}  // namespace

fs::path current_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return fs::path(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool looks_executable(std::string_view bytes) { return bytes.starts_with("MZ"); }

static fs::path replaced_program_name(const fs::path& program) { return program.parent_path() / (program.filename().wstring() + L".old"); }

bool updated_by_package_manager(const fs::path& program, const fs::path&) {
  // No package manager owns a program here; an installation the user cannot change (Program
  // Files, a managed machine) updates through whoever installed it. The update is written
  // beside the program and the program renamed aside: both need the folder and the file.
  const fs::path folder = program.parent_path();
  const fs::path probe = folder / (L".velmora-write-test-" + unique_suffix());
  HANDLE h =
      ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return access_refused(::GetLastError());
  ::CloseHandle(h);
  HANDLE file =
      ::CreateFileW(program.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return access_refused(::GetLastError());
  ::CloseHandle(file);
  return false;
}

Status replace_executable(const fs::path& target_in, std::string_view bytes) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(target_in, ec);
  if (ec || !fs::is_regular_file(target, ec)) {
    return fail(AppError::of<Err::UpdateProgramMissing>(shown(target_in)));
  }
  const fs::path folder = target.parent_path();
  const std::wstring name = target.filename().wstring();

  // 1. The new program beside the old one, flushed to disk.
  const fs::path temp = folder / (L"." + name + L".update-" + unique_suffix());
  HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(os_failure("cannot write the update into " + shown(folder), ::GetLastError()));
  std::size_t done = 0;
  DWORD err = 0;
  while (done < bytes.size() && err == 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) err = ::GetLastError();
    done += written;
  }
  std::string failure = "cannot write the update into " + shown(folder);
  if (err == 0 && !::FlushFileBuffers(h)) {
    err = ::GetLastError();
    failure = "cannot flush the update to disk";
  }
  ::CloseHandle(h);
  if (err != 0) {
    ::DeleteFileW(temp.c_str());
    return fail(os_failure(failure, err));
  }

  // 2. The running program cannot be overwritten, but it can be renamed: aside it goes, to a
  // name of its own when an earlier one is still there (its program may still be running).
  fs::path aside = replaced_program_name(target);
  if (::GetFileAttributesW(aside.c_str()) != INVALID_FILE_ATTRIBUTES && !::DeleteFileW(aside.c_str())) {
    aside = folder / (name + L".old-" + unique_suffix());
  }
  if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    err = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    return fail(os_failure("cannot replace " + shown(target), err));
  }

  // 3. The new one into place; on failure the old one comes back, so that a runnable program
  // always stands at the installed name.
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = ::GetLastError();
    if (!::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      log_line("the update failed and the previous program could not be put back from " + shown(aside));
    }
    ::DeleteFileW(temp.c_str());
    return fail(os_failure("cannot replace " + shown(target), err));
  }
  return {};
}

int remove_replaced_programs(const fs::path& program) {
  const fs::path folder = program.parent_path();
  const std::wstring prefix = program.filename().wstring() + L".old";
  int left = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::wstring name = entry.path().filename().wstring();
    if (!name.starts_with(prefix)) continue;
    if (name.size() != prefix.size() && name[prefix.size()] != L'-') continue;
    if (!::DeleteFileW(entry.path().c_str())) ++left;
  }
  return left;
}

#else

fs::path current_executable() { return {}; }
bool looks_executable(std::string_view) { return false; }
bool updated_by_package_manager(const fs::path&, const fs::path&) { return false; }
Status replace_executable(const fs::path&, std::string_view) { return fail(AppError::of<Err::UpdateInstallUnsupported>()); }
int remove_replaced_programs(const fs::path&) { return 0; }

#endif

}  // namespace velmora::updater
