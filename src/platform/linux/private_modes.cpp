#include "platform/private_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/fd.h"

namespace velmora::platform {

bool restrict_to_owner(const fs::path& p) {
  // Most folders are private already: one lstat finds that without opening anything, so a
  // start with tens of thousands of profiles stays quick.
  struct stat seen {};
  if (::lstat(p.c_str(), &seen) != 0 || (seen.st_mode & 077) == 0 || !(S_ISDIR(seen.st_mode) || S_ISREG(seen.st_mode))) return false;
  // Opened without following a link, then changed through the descriptor: what is checked
  // is what is changed. O_NONBLOCK keeps a planted fifo from blocking the open.
  const Fd fd = open_fd(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && (st.st_mode & 077) != 0)
    return ::fchmod(fd.get(), st.st_mode & 07700) == 0;
  return false;
}

}  // namespace velmora::platform
