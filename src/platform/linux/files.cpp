// File metadata. file_type never follows a symbolic link, so callers can refuse to walk
// through links (the Linux counterpart of Windows reparse points).
#include <sys/stat.h>

#include "platform/files.h"

namespace velmora::platform {

FileType file_type(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return FileType::Missing;
  if (S_ISREG(st.st_mode)) return FileType::File;
  if (S_ISDIR(st.st_mode)) return FileType::Directory;
  if (S_ISLNK(st.st_mode)) return FileType::Symlink;
  return FileType::Other;
}

bool is_regular_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace velmora::platform
