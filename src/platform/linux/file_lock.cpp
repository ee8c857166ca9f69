// The lock of the owned files: what lets velmoractl and the app change the same
// profiles.json without losing each other's changes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace velmora::platform {

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the descriptor drops the flock
  fd_ = -1;
}

Result<FileLock> lock_file_exclusive(const fs::path& lock_path) {
  std::error_code ec;
  if (lock_path.has_parent_path()) fs::create_directories(lock_path.parent_path(), ec);
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(AppError::io_errno(errno));
  FileLock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return fail(AppError::io_errno(errno));
  }
  return lock;
}

}  // namespace velmora::platform
