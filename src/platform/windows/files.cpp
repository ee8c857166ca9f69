// Files and folder trees through Win32. The walks never enter a reparse point that is a
// name surrogate (symbolic links, junctions, mount points): those count 0 and only the
// link itself is removed. Other reparse points (cloud placeholders, deduplicated files)
// are ordinary files and folders.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/windows/win32.h"

namespace velmora::platform {

using win32::Handle;

namespace {

// Attributes and, for a reparse point, its tag; nullopt when the path is missing.
struct Entry {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
  std::uint64_t size = 0;
};

std::optional<Entry> entry_of(const fs::path& p) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool got = ::GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data) != 0;
  const DWORD error = got ? 0 : ::GetLastError();
  if (got && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return Entry{data.dwFileAttributes, 0, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
  // A reparse point's tag comes from its folder entry, which also answers for a link whose
  // target is gone (Wine reports those as missing to GetFileAttributesExW).
  WIN32_FIND_DATAW fd{};
  HANDLE h = ::FindFirstFileExW(p.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    ::SetLastError(got ? ::GetLastError() : error);
    if (!got) return std::nullopt;
    return Entry{data.dwFileAttributes, 0, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
  }
  ::FindClose(h);
  return Entry{fd.dwFileAttributes, (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? fd.dwReserved0 : 0,
               (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow};
}

bool is_link(DWORD attributes, DWORD tag) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag); }

}  // namespace

FileType file_type(const fs::path& p) {
  const auto e = entry_of(p);
  if (!e) return FileType::Missing;
  if (is_link(e->attributes, e->reparse_tag)) return FileType::Symlink;
  if (e->attributes & FILE_ATTRIBUTE_DIRECTORY) return FileType::Directory;
  if (e->attributes & FILE_ATTRIBUTE_DEVICE) return FileType::Other;
  return FileType::File;
}

bool is_regular_file(const fs::path& p) {
  // Opening follows links, as the probe of an executable does.
  Handle h(::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(h.get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         ::GetFileType(h.get()) == FILE_TYPE_DISK;
}

bool is_executable_file(const fs::path& p) {
  if (!platform::is_regular_file(p)) return false;
  std::wstring ext = p.extension().native();
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".exe" || ext == L".cmd" || ext == L".bat" || ext == L".com";
}

std::optional<FileStamp> file_stamp(const fs::path& p) {
  Handle h(::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  const std::uint64_t write_time =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return FileStamp{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, static_cast<std::int64_t>(write_time * 100)};
}

Status sync_path(const fs::path& p) {
  Handle h(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) {
    const DWORD e = ::GetLastError();
    // A folder cannot always be opened for writing; its entries reach the disk with the
    // file system's own journal then.
    if (e == ERROR_ACCESS_DENIED && file_type(p) == FileType::Directory) return {};
    return fail(win32::io_error(e));
  }
  if (!::FlushFileBuffers(h.get())) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_PARAMETER) return {};
    return fail(win32::io_error(e));
  }
  return {};
}

Status write_file(const fs::path& p, std::string_view bytes, bool flush_to_disk) {
  // Not inheritable (no security attributes): a program started meanwhile never holds it.
  Handle h(
      ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return fail(win32::last_io_error());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = bytes.size() - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size() - done);
    DWORD n = 0;
    if (!::WriteFile(h.get(), bytes.data() + done, chunk, &n, nullptr)) return fail(win32::last_io_error());
    done += n;
  }
  if (flush_to_disk && !::FlushFileBuffers(h.get())) return fail(win32::last_io_error());
  return {};
}

// The user's profile folder is readable by its owner (and administrators) only, and every
// private file of Velmora lives under it; the inherited permissions already do what the
// 0600 mode does on Linux.
Status write_private_file(const fs::path& p, std::string_view bytes, bool flush_to_disk) { return write_file(p, bytes, flush_to_disk); }

Status create_private_directories(const fs::path& p) {
  if (p.empty()) return {};
  if (const auto e = entry_of(p)) {
    if (e->attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    return fail(win32::io_error(ERROR_DIRECTORY));
  }
  const fs::path parent = p.parent_path();
  if (!parent.empty() && parent != p) {
    if (auto made = create_private_directories(parent); !made) return made;
  }
  if (!::CreateDirectoryW(p.c_str(), nullptr)) {
    const DWORD e = ::GetLastError();
    // Another process may create it meanwhile; then it is there, which is all we need.
    if (e != ERROR_ALREADY_EXISTS) return fail(win32::io_error(e));
  }
  return {};
}

Status create_shared_directories(const fs::path& p) { return create_private_directories(p); }

namespace {

std::uint64_t size_of(const WIN32_FIND_DATAW& fd) { return (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow; }

bool is_dot(const wchar_t* n) { return n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0')); }

// Calls `visit` for each entry of the folder; false with the error when listing fails.
template <class Visit>
bool for_each_entry(const fs::path& dir, DWORD& error, Visit visit) {
  WIN32_FIND_DATAW fd{};
  const fs::path pattern = dir / L"*";
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND;  // an empty volume root has not even "."
  }
  bool ok = true;
  do {
    if (!is_dot(fd.cFileName)) visit(fd);
  } while (::FindNextFileW(h, &fd));
  if (const DWORD e = ::GetLastError(); e != ERROR_NO_MORE_FILES) {
    error = e;
    ok = false;
  }
  ::FindClose(h);
  return ok;
}

bool sum_folder(const fs::path& dir, std::uint64_t& total, DWORD& error) {
  std::uint64_t sum = 0;
  const bool ok = for_each_entry(dir, error, [&](const WIN32_FIND_DATAW& fd) {
    if (is_link(fd.dwFileAttributes, fd.dwReserved0)) return;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      std::uint64_t sub = 0;
      DWORD sub_error = 0;
      if (sum_folder(dir / fd.cFileName, sub, sub_error)) sum += sub;  // an unreadable sub-folder counts 0
      return;
    }
    sum += size_of(fd);
  });
  total = sum;
  return ok;
}

// Deletes a file, clearing the read-only mark that would refuse it.
bool delete_file(const fs::path& p, DWORD attributes) {
  if (::DeleteFileW(p.c_str())) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && ::GetLastError() == ERROR_ACCESS_DENIED &&
      ::SetFileAttributesW(p.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
    return ::DeleteFileW(p.c_str()) != 0;
  return false;
}

struct Remover {
  std::uint64_t bytes = 0;
  DWORD first_error = 0;
  void note(DWORD e) {
    if (first_error == 0) first_error = e;
  }
  // Empties `dir`, measuring on the way; past failures it goes on, like rm -rf.
  void empty(const fs::path& dir) {
    DWORD list_error = 0;
    std::vector<std::pair<std::wstring, DWORD>> folders;
    const bool ok = for_each_entry(dir, list_error, [&](const WIN32_FIND_DATAW& fd) {
      const fs::path child = dir / fd.cFileName;
      const bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (is_link(fd.dwFileAttributes, fd.dwReserved0)) {
        // The link goes; what it points to stays.
        if (!(folder ? ::RemoveDirectoryW(child.c_str()) : ::DeleteFileW(child.c_str()))) note(::GetLastError());
        return;
      }
      if (folder) {
        folders.emplace_back(fd.cFileName, fd.dwFileAttributes);
        return;
      }
      bytes += size_of(fd);
      if (!delete_file(child, fd.dwFileAttributes)) note(::GetLastError());
    });
    if (!ok) note(list_error);
    for (const auto& [name, attributes] : folders) {
      const fs::path child = dir / name;
      empty(child);
      if (!::RemoveDirectoryW(child.c_str())) note(::GetLastError());
    }
  }
};

}  // namespace

Result<std::uint64_t> tree_size(const fs::path& p) {
  const auto e = entry_of(p);
  if (!e) return fail(win32::last_io_error());
  if (is_link(e->attributes, e->reparse_tag)) return 0;
  if (!(e->attributes & FILE_ATTRIBUTE_DIRECTORY)) return e->size;
  std::uint64_t total = 0;
  DWORD error = 0;
  if (!sum_folder(p, total, error)) return fail(win32::io_error(error));
  return total;
}

RemoveOutcome remove_tree_measured(const fs::path& p) {
  RemoveOutcome out;
  const auto e = entry_of(p);
  if (!e) {
    out.error = win32::error_text(::GetLastError());
    return out;
  }
  const bool folder = (e->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (is_link(e->attributes, e->reparse_tag) || !folder) {
    if (!is_link(e->attributes, e->reparse_tag)) out.bytes = e->size;
    const bool gone = folder ? ::RemoveDirectoryW(p.c_str()) != 0 : delete_file(p, e->attributes);
    if (gone)
      out.removed = true;
    else
      out.error = win32::error_text(::GetLastError());
    return out;
  }
  Remover remover;
  remover.empty(p);
  out.bytes = remover.bytes;
  if (::RemoveDirectoryW(p.c_str())) {
    out.removed = true;
  } else {
    const DWORD err = ::GetLastError();
    out.error = win32::error_text(remover.first_error ? remover.first_error : err);
  }
  return out;
}

void FileLock::release() {
  if (fd_ < 0) return;
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  if (h != INVALID_HANDLE_VALUE) {
    OVERLAPPED ov{};
    ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &ov);
  }
  ::_close(fd_);
  fd_ = -1;
}

Result<FileLock> lock_file_exclusive(const fs::path& lock_path, std::chrono::milliseconds limit) {
  std::error_code ec;
  if (lock_path.has_parent_path()) fs::create_directories(lock_path.parent_path(), ec);
  // A CRT descriptor keeps FileLock's shape on both platforms; the lock is on its HANDLE.
  Handle h(::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return fail(AppError::io(win32::path_text(lock_path) + ": " + win32::error_text(::GetLastError())));
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_RDWR | _O_NOINHERIT);
  if (fd < 0) return fail(AppError::of<Err::LockOpenFailed>(win32::path_text(lock_path)));
  FileLock lock(fd);
  HANDLE raw = h.release();
  // Polled with a limit: a holder that never lets go costs a clear error, never a hang.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    OVERLAPPED ov{};
    if (::LockFileEx(raw, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) return lock;
    const DWORD e = ::GetLastError();
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return fail(win32::io_error(e));
    if (std::chrono::steady_clock::now() >= deadline) break;
    ::Sleep(20);
  }
  char waited[32];
  std::snprintf(waited, sizeof waited, "%.1f", static_cast<double>(limit.count()) / 1000.0);
  return fail(AppError::of<Err::LockHeld>(win32::path_text(lock_path), waited));
}

Result<std::string> read_regular_file(const fs::path& p) {
  std::error_code ec;
  const auto st = fs::status(p, ec);
  if (ec) return fail(AppError::io(win32::path_text(p) + ": " + os_error_text(ec.value())));
  if (!fs::is_regular_file(st)) return fail(AppError::of<Err::NotARegularFile>(win32::path_text(p)));
  std::ifstream in(p, std::ios::binary);
  if (!in) return fail(AppError::of<Err::FileOpenFailed>(win32::path_text(p)));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(AppError::of<Err::FileReadFailed>(win32::path_text(p)));
  return bytes;
}

Status move_no_replace(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists; Windows also refuses
  // to move a folder while a file under it is open, which is the check the caller relies on.
  if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
  const DWORD e = ::GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return fail(AppError::io_errno(EEXIST));
  return fail(win32::io_error(e));
}

}  // namespace velmora::platform

namespace velmora::platform {
namespace {

// The reparse data of a junction or a symbolic link, as the file system keeps it. Laid out
// by hand: the driver kit header that declares it is not part of a desktop build.
struct ReparseHeader {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
};
constexpr DWORD kSymlinkRelative = 1;
#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
#ifndef MAXIMUM_REPARSE_DATA_BUFFER_SIZE
#define MAXIMUM_REPARSE_DATA_BUFFER_SIZE (16 * 1024)
#endif

std::wstring without_nt_prefix(std::wstring s) {
  if (s.starts_with(L"\\??\\")) s.erase(0, 4);
  return s;
}

// The folder junction Windows lets every user make: an empty folder turned into a mount
// point whose substitute name is the target's NT path.
Status make_junction(const fs::path& target, const fs::path& at) {
  const std::wstring print = fs::absolute(target).lexically_normal().make_preferred().wstring();
  const std::wstring substitute = L"\\??\\" + print;
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(ReparseHeader) + names);
  auto* h = reinterpret_cast<ReparseHeader*>(buffer.data());
  h->tag = IO_REPARSE_TAG_MOUNT_POINT;
  h->data_length = static_cast<WORD>(buffer.size() - 8);
  h->substitute_offset = 0;
  h->substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  h->print_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  h->print_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  auto* path = reinterpret_cast<wchar_t*>(buffer.data() + sizeof(ReparseHeader));
  std::copy(substitute.begin(), substitute.end(), path);
  std::copy(print.begin(), print.end(), path + substitute.size() + 1);

  if (!::CreateDirectoryW(at.c_str(), nullptr)) return fail(win32::last_io_error().about(win32::path_text(at)));
  Handle dir(::CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
  DWORD got = 0;
  if (!dir.ok() ||
      !::DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, 0, &got, nullptr)) {
    const DWORD e = ::GetLastError();
    dir = Handle();
    ::RemoveDirectoryW(at.c_str());
    return fail(win32::io_error(e).about(win32::path_text(at)));
  }
  return {};
}

}  // namespace

Status make_link(const fs::path& target, const fs::path& at) {
  if (file_type(target) == FileType::Directory) return make_junction(target, at);
  // Unprivileged creation needs Developer Mode; older systems reject the flag itself.
  const std::wstring to = fs::absolute(target).lexically_normal().make_preferred().wstring();
  if (::CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) return {};
  DWORD e = ::GetLastError();
  if (e == ERROR_INVALID_PARAMETER && ::CreateSymbolicLinkW(at.c_str(), to.c_str(), 0)) return {};
  if (e == ERROR_INVALID_PARAMETER) e = ::GetLastError();
  if (e == ERROR_PRIVILEGE_NOT_HELD) return fail(AppError::of<Err::LinkNeedsRights>(win32::path_text(at)));
  return fail(win32::io_error(e).about(win32::path_text(at)));
}

std::optional<fs::path> link_target(const fs::path& p) {
  Handle h(::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return std::nullopt;
  std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ||
      got < sizeof(ReparseHeader))
    return std::nullopt;
  const auto* head = reinterpret_cast<const ReparseHeader*>(buffer.data());
  std::size_t names = sizeof(ReparseHeader);
  bool relative = false;
  if (head->tag == IO_REPARSE_TAG_SYMLINK) {
    DWORD flags = 0;
    std::memcpy(&flags, buffer.data() + names, sizeof flags);
    relative = (flags & kSymlinkRelative) != 0;
    names += sizeof(DWORD);
  } else if (head->tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  auto name_at = [&](WORD offset, WORD length) -> std::optional<std::wstring> {
    if (names + offset + length > got) return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + names + offset), length / sizeof(wchar_t));
  };
  auto print = name_at(head->print_offset, head->print_length);
  if (print && !print->empty()) return fs::path(*print);
  auto substitute = name_at(head->substitute_offset, head->substitute_length);
  if (!substitute) return std::nullopt;
  return relative ? fs::path(*substitute) : fs::path(without_nt_prefix(*substitute));
}

Status remove_link(const fs::path& p) {
  const auto e = entry_of(p);
  if (!e || !is_link(e->attributes, e->reparse_tag)) return fail(AppError::of<Err::NotALink>(win32::path_text(p)));
  // A junction or folder link is removed as a folder: only the link goes, never its target.
  const bool removed = (e->attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(p.c_str()) : ::DeleteFileW(p.c_str());
  if (!removed) return fail(win32::last_io_error().about(win32::path_text(p)));
  return {};
}

}  // namespace velmora::platform
