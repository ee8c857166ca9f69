#include "platform/tree_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace velmora::platform {

namespace {

constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Whole batches of entries per call (readdir hands them out one at a time).
long read_batch(int fd, char* buf, std::size_t size) { return static_cast<long>(::getdents64(fd, buf, size)); }

bool is_dot(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

std::string errno_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// One batch buffer per depth, reused across sibling folders.
class Buffers {
 public:
  char* at(std::size_t depth) {
    while (bufs_.size() <= depth) bufs_.push_back(std::make_unique<char[]>(kBatchBytes));
    return bufs_[depth].get();
  }

 private:
  std::vector<std::unique_ptr<char[]>> bufs_;
};

// Sum of the folder open at `dfd`; false when listing or iterating it failed.
bool sum_folder(int dfd, std::size_t depth, Buffers& bufs, std::uint64_t& total, int& err) {
  char* buf = bufs.at(depth);
  std::uint64_t sum = 0;
  for (;;) {
    long n = read_batch(dfd, buf, kBatchBytes);
    if (n < 0) {
      err = errno;
      return false;
    }
    if (n == 0) break;
    for (long off = 0; off < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buf + off);
      off += d->d_reclen;
      const char* name = d->d_name;
      if (is_dot(name)) continue;
      unsigned char type = d->d_type;
      struct stat st;
      if (type == DT_LNK) continue;
      if (type != DT_DIR) {  // files need their length; unknown types their kind
        if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // unreadable: nothing
        if (S_ISLNK(st.st_mode)) continue;
        if (!S_ISDIR(st.st_mode)) {
          sum += static_cast<std::uint64_t>(st.st_size);
          continue;
        }
      }
      Fd child(::openat(dfd, name, kDirFlags));
      if (!child.ok()) continue;  // a sub-folder that cannot be read counts 0
      std::uint64_t sub = 0;
      int sub_err = 0;
      if (sum_folder(child.get(), depth + 1, bufs, sub, sub_err)) sum += sub;
    }
  }
  total = sum;
  return true;
}

// Deletes everything inside the folder open at `dfd`; adds the file lengths it meets to
// `bytes`. Returns false when anything could not be deleted (first error in `err`).
bool clear_folder(int dfd, std::uint64_t& bytes, int& err) {
  // The whole listing is read before deleting: removing entries while a listing is in
  // progress may make the folder skip or repeat some.
  std::vector<char> listing;
  std::size_t used = 0;
  for (;;) {
    if (listing.size() - used < kBatchBytes) listing.resize(used + kBatchBytes);
    long n = read_batch(dfd, listing.data() + used, kBatchBytes);
    if (n < 0) {
      if (!err) err = errno;
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bool all = true;
  for (std::size_t off = 0; off < used;) {
    auto* d = reinterpret_cast<struct dirent64*>(listing.data() + off);
    off += d->d_reclen;
    const char* name = d->d_name;
    if (is_dot(name)) continue;
    unsigned char type = d->d_type;
    bool dir = type == DT_DIR;
    if (type != DT_DIR && type != DT_LNK) {
      struct stat st;
      if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        dir = S_ISDIR(st.st_mode);
        if (!dir && !S_ISLNK(st.st_mode)) bytes += static_cast<std::uint64_t>(st.st_size);
      }
    }
    if (dir) {
      Fd child(::openat(dfd, name, kDirFlags));
      if (child.ok()) {
        if (!clear_folder(child.get(), bytes, err)) all = false;
      } else if (errno != ENOTDIR && errno != ELOOP) {
        if (!err) err = errno;
        all = false;
        continue;
      }
    }
    if (::unlinkat(dfd, name, dir ? AT_REMOVEDIR : 0) != 0) {
      if (dir && (errno == ENOTDIR)) {
        // Replaced by a file or link meanwhile: delete that instead.
        if (::unlinkat(dfd, name, 0) == 0) continue;
      }
      if (!err) err = errno;
      all = false;
    }
  }
  return all;
}

}  // namespace

Result<std::uint64_t> tree_size(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return fail(AppError::io_errno(errno));
  if (S_ISLNK(st.st_mode)) return 0;
  if (!S_ISDIR(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  Fd dir(::open(p.c_str(), kDirFlags));
  if (!dir.ok()) {
    int e = errno;
    if (e == ELOOP) return 0;  // became a link since the check
    return fail(AppError::io_errno(e));
  }
  Buffers bufs;
  std::uint64_t total = 0;
  int err = 0;
  if (!sum_folder(dir.get(), 0, bufs, total, err)) return fail(AppError::io_errno(err));
  return total;
}

RemoveOutcome remove_tree_measured(const fs::path& p) {
  RemoveOutcome out;
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) {
    out.error = errno_text(errno);
    return out;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (!S_ISLNK(st.st_mode)) out.bytes = static_cast<std::uint64_t>(st.st_size);
    if (::unlink(p.c_str()) == 0) {
      out.removed = true;
    } else {
      out.error = errno_text(errno);
    }
    return out;
  }
  int err = 0;
  {
    Fd dir(::open(p.c_str(), kDirFlags));
    if (!dir.ok()) {
      out.error = errno_text(errno);
      return out;
    }
    (void)clear_folder(dir.get(), out.bytes, err);
  }
  if (::rmdir(p.c_str()) == 0) {
    out.removed = true;
  } else {
    out.error = errno_text(err ? err : errno);
  }
  return out;
}

Status move_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int e = errno;
  if (e != EINVAL && e != ENOSYS) return fail(AppError::io_errno(e));
  // File systems without the no-replace mode: check, then rename (EINVAL also means
  // moving a folder into itself, which the plain rename reports again).
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return fail(AppError::io_errno(EEXIST));
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(AppError::io_errno(errno));
  return {};
}

std::string local_time_text(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  // localtime_r may keep a time zone read earlier; take TZ as it is now.
  ::tzset();
  std::tm parts{};
  if (::localtime_r(&secs, &parts) == nullptr) ::gmtime_r(&secs, &parts);
  char text[128];
  std::size_t n = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, n);
}

}  // namespace velmora::platform
