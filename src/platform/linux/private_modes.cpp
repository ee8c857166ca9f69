#include "platform/private_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

bool restrict_to_owner(const fs::path& p) {
  // Opened without following a link, then changed through the descriptor: what is checked
  // is what is changed. O_NONBLOCK keeps a planted fifo from blocking the open.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool changed = false;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) &&
      (st.st_mode & 077) != 0)
    changed = ::fchmod(fd, st.st_mode & 07700) == 0;
  ::close(fd);
  return changed;
}

}  // namespace velmora::platform
