// Flushing to the storage device, so a save survives a power cut once it has returned.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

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

}  // namespace velmora::platform
