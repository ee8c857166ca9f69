#pragma once
// An owned file descriptor, closed exactly once.
#include <unistd.h>

#include "base/unique_handle.h"

namespace velmora::platform {

inline void close_fd(int fd) { ::close(fd); }
using Fd = UniqueHandle<int, -1, close_fd>;

}  // namespace velmora::platform
