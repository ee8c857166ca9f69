// Flushing to the storage device, so a save survives a power cut once it has returned.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files.h"
#include "platform/linux/fd.h"
#include "platform/stop_points.h"

namespace velmora::platform {

Status sync_path(const fs::path& p) {
  const Fd fd = open_fd(p.c_str(), O_RDONLY);
  if (!fd.ok()) return fail(AppError::io_errno(errno));
  const int injected = injected_failure("folder-sync");
  const int rc = injected != 0 ? -1 : ::fsync(fd.get());
  const int err = injected != 0 ? injected : rc == 0 ? 0 : errno;
  // Some file systems cannot sync a folder; there is nothing more to do there.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return fail(AppError::io_errno(err));
  return {};
}

namespace {

Status write_with_mode(const fs::path& p, std::string_view bytes, bool flush_to_disk, mode_t mode, bool force_mode) {
  Fd fd = open_fd(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (!fd.ok()) return fail(AppError::io_errno(errno));
  // open() keeps the mode of a file that was already there (a temporary file left by a
  // failed save, say).
  if (force_mode && ::fchmod(fd.get(), mode) != 0) return fail(AppError::io_errno(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(AppError::io_errno(errno));
    done += static_cast<std::size_t>(n);
  }
  if (flush_to_disk) {
    if (const int injected = injected_failure("file-sync"); injected != 0) return fail(AppError::io_errno(injected));
    if (::fsync(fd.get()) != 0) return fail(AppError::io_errno(errno));
  }
  if (const int err = close_reporting(fd); err != 0 && err != EINTR) return fail(AppError::io_errno(err));
  return {};
}

}  // namespace

Status write_file(const fs::path& p, std::string_view bytes, bool flush_to_disk) {
  return write_with_mode(p, bytes, flush_to_disk, 0666, false);
}

Status write_private_file(const fs::path& p, std::string_view bytes, bool flush_to_disk) {
  return write_with_mode(p, bytes, flush_to_disk, 0600, true);
}

namespace {

// mkdir with `mode` for `p` and each missing ancestor: an explicit mode, so an open umask
// (000) cannot make a new folder writable by others; a stricter umask still narrows it.
Status create_directories_with_mode(const fs::path& p, mode_t mode) {
  if (p.empty()) return {};
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(AppError::io_errno(ENOTDIR));
  }
  const fs::path parent = p.parent_path();
  if (!parent.empty() && parent != p) {
    if (auto made = create_directories_with_mode(parent, mode); !made) return made;
  }
  // Another process may create it meanwhile; then it is there, which is all we need.
  if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST) return fail(AppError::io_errno(errno));
  return {};
}

}  // namespace

Status create_private_directories(const fs::path& p) { return create_directories_with_mode(p, 0700); }

Status create_shared_directories(const fs::path& p) { return create_directories_with_mode(p, 0755); }

}  // namespace velmora::platform
