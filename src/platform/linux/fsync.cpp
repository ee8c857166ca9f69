// Flushing to the storage device, so a save survives a power cut once it has returned.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files.h"

namespace velmora::platform {

Status sync_path(const fs::path& p) {
  int fd;
  do {
    fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(AppError::io_errno(errno));
  int rc = ::fsync(fd);
  int err = rc == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; there is nothing more to do there.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return fail(AppError::io_errno(err));
  return {};
}

Status write_file(const fs::path& p, std::string_view bytes, bool flush_to_disk) {
  int fd;
  do {
    // Close-on-exec: a program launched meanwhile on another thread must not inherit it.
    fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(AppError::io_errno(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return fail(AppError::io_errno(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (flush_to_disk && ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail(AppError::io_errno(err));
  }
  // close() reports delayed write errors on some file systems (NFS).
  if (::close(fd) != 0 && errno != EINTR) return fail(AppError::io_errno(errno));
  return {};
}

}  // namespace velmora::platform
