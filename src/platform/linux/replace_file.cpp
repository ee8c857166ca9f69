#include "platform/linux/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/env.h"
#include "platform/linux/fd.h"

namespace velmora::platform::linux_files {

namespace {

// "<name>.<16 hex digits>.tmp": a fixed name could be a link planted in a shared folder.
fs::path temp_sibling(const fs::path& path) {
  unsigned char r[8] = {};
  if (!secure_random(r, sizeof r)) {
    // The exclusive open still refuses anything already there.
    const auto pid = static_cast<unsigned>(::getpid());
    for (std::size_t i = 0; i < sizeof r; ++i) r[i] = static_cast<unsigned char>(pid >> (8 * (i % 4)));
  }
  char hex[17] = {};
  for (std::size_t i = 0; i < sizeof r; ++i) std::snprintf(hex + 2 * i, 3, "%02x", r[i]);
  fs::path tmp = path;
  tmp += std::string(".") + hex + ".tmp";
  return tmp;
}

}  // namespace

int replace_file(const fs::path& path, std::string_view bytes, mode_t mode) {
  fs::path tmp;
  Fd fd;
  for (int attempt = 0; attempt < 8 && !fd.ok(); ++attempt) {
    tmp = temp_sibling(path);
    fd = open_fd(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (!fd.ok() && errno != EEXIST) return errno;
  }
  if (!fd.ok()) return EEXIST;
  auto give_up = [&](int e) {
    fd.reset();
    ::unlink(tmp.c_str());
    return e;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have narrowed the mode at creation; the caller needs exactly this one.
  if (::fchmod(fd.get(), mode) != 0) return give_up(errno);
  // Flushed before the rename: a crash must leave the old file or the whole new one,
  // never an empty file under its name.
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (const int e = close_reporting(fd); e != 0) return give_up(e);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return e;
  }
  return 0;
}

}  // namespace velmora::platform::linux_files
