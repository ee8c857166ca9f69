// File metadata. file_type never follows a symbolic link, so callers can refuse to walk
// through links (the Linux counterpart of Windows reparse points).
#include <sys/stat.h>
#include <unistd.h>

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

bool is_executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<FileStamp> file_stamp(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace velmora::platform
