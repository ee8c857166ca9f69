// Secure random bytes for profile ids.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/env.h"
#include "platform/linux/fd.h"

namespace velmora::platform {

namespace {

Status read_urandom(unsigned char* out, std::size_t len) {
  const Fd fd = open_fd("/dev/urandom", O_RDONLY);
  if (!fd.ok()) return fail(AppError::io_errno(errno));
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::read(fd.get(), out + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(AppError::io_errno(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Status secure_random(void* out, std::size_t len) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::getrandom(bytes + done, len - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kernels without the call (or a sandbox that forbids it): the device still works.
      if (errno == ENOSYS || errno == EPERM) return read_urandom(bytes + done, len - done);
      return fail(AppError::io_errno(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace velmora::platform
