#pragma once
// An owned file descriptor, closed exactly once, and the open and close that go with it.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_handle.h"

namespace velmora::platform {

inline void close_fd(int fd) { ::close(fd); }
using Fd = UniqueHandle<int, -1, close_fd>;

// open(2), tried again when a signal interrupts it; O_CLOEXEC always, so a program started
// meanwhile on another thread does not inherit the descriptor. Not ok() on failure, with
// errno set.
inline Fd open_fd(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return Fd(fd);
}

// Closes the descriptor now and returns close's own errno (0 when it succeeded): some file
// systems (NFS) report a delayed write error only there.
inline int close_reporting(Fd& fd) {
  if (!fd.ok()) return 0;
  return ::close(fd.release()) == 0 ? 0 : errno;
}

}  // namespace velmora::platform
