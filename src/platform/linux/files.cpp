// File metadata. file_type never follows a symbolic link, so callers can refuse to walk
// through links (the Linux counterpart of Windows reparse points).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/linux/fd.h"

namespace velmora::platform {

// Any lstat failure counts as Missing, so a path behind a folder that may not be searched looks
// the same as one that does not exist. A dangling link is still Symlink, because the link itself
// is what gets examined.
FileType file_type(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return FileType::Missing;
  if (S_ISREG(st.st_mode)) return FileType::File;
  if (S_ISDIR(st.st_mode)) return FileType::Directory;
  if (S_ISLNK(st.st_mode)) return FileType::Symlink;
  return FileType::Other;
}

// Follows links, unlike file_type: a link to a regular file passes and a dangling one does not.
bool is_regular_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular-file test matters because access with X_OK also succeeds on a folder that may be
// searched.
bool is_executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<FileStamp> file_stamp(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  // Device and inode change when another file takes the name; size and time show a rewrite in
  // place. The time is joined into nanoseconds: 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Result<std::string> read_regular_file(const fs::path& p) {
  auto failed = [&](int err) { return fail(AppError::io(p.string() + ": " + os_error_text(err))); };
  int raw;
  do {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    raw = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return failed(errno);
  Fd fd(raw);
  struct stat st {};
  // Asked of the open descriptor, so the answer is about the very file read below, even if the
  // path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return fail(AppError::of<Err::NotARegularFile>(p.string()));
  std::string bytes;
  // The size is just a first reservation; the loop reads until end of file, so a file that grows,
  // or reports size 0 as /proc files do, still comes back whole.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The target is stored as given and need not exist; a relative one is resolved from the link's own
// folder. A name already taken makes this fail, it is not replaced.
Status make_link(const fs::path& target, const fs::path& at) {
  if (::symlink(target.c_str(), at.c_str()) != 0) return fail(AppError::io(at.string() + ": " + os_error_text(errno)));
  return {};
}

// Reads one level and may return a relative path; nullopt covers both a missing path and one that
// is not a link.
std::optional<fs::path> link_target(const fs::path& p) {
  std::error_code ec;
  fs::path target = fs::read_symlink(p, ec);
  if (ec) return std::nullopt;
  return target;
}

Status remove_link(const fs::path& p) {
  if (file_type(p) != FileType::Symlink) return fail(AppError::of<Err::NotALink>(p.string()));
  if (::unlink(p.c_str()) != 0) return fail(AppError::io(p.string() + ": " + os_error_text(errno)));
  return {};
}

}  // namespace velmora::platform
