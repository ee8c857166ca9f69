#include "platform/files.h"
#include "platform/env.h"
#include "platform/linux/fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora::platform {

namespace {

constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Whole batches of entries per call (readdir hands them out one at a time).
long read_batch(int fd, char* buf, std::size_t size) { return static_cast<long>(::getdents64(fd, buf, size)); }

bool is_dot(const char* n) { return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')); }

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
      if (type != DT_DIR) {                                                 // files need their length; unknown types their kind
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

// Removal runs as a two-stage pipeline. The walker (calling thread) lists each folder and
// measures its files; the remover (a second thread) unlinks. Measuring costs a metadata
// call per file that `rm -rf` does not make; overlapping it with the unlinking keeps the
// purge as fast as a plain removal. Folders are handed over in post-order (children
// first), each with its open handle, so the remover never needs a path and finds every
// sub-folder already empty when it removes it.
struct FolderJob {
  int fd = -1;                         // owned; closed by the remover
  std::string names;                   // NUL-terminated names, back to back
  std::vector<std::uint32_t> files;    // offsets of entries to unlink
  std::vector<std::uint32_t> folders;  // offsets of emptied sub-folders to remove
};

class JobQueue {
 public:
  void push(FolderJob job) {
    std::unique_lock lock(mu_);
    // Bounded, so that handles held by queued jobs stay few.
    space_.wait(lock, [&] { return jobs_.size() < kCapacity; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  void finish() {
    std::lock_guard lock(mu_);
    finished_ = true;
    ready_.notify_one();
  }
  bool pop(FolderJob& out) {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [&] { return !jobs_.empty() || finished_; });
    if (jobs_.empty()) return false;
    out = std::move(jobs_.front());
    jobs_.pop_front();
    space_.notify_one();
    return true;
  }

 private:
  static constexpr std::size_t kCapacity = 64;
  std::mutex mu_;
  std::condition_variable ready_, space_;
  std::deque<FolderJob> jobs_;
  bool finished_ = false;
};

struct Remover {
  int first_error = 0;
  void run(JobQueue& queue) {
    FolderJob job;
    while (queue.pop(job)) process(job);
  }
  void process(FolderJob& job) {
    for (std::uint32_t off : job.files) {
      if (::unlinkat(job.fd, job.names.data() + off, 0) != 0) note(errno);
    }
    for (std::uint32_t off : job.folders) {
      const char* name = job.names.data() + off;
      if (::unlinkat(job.fd, name, AT_REMOVEDIR) == 0) continue;
      int e = errno;
      // Replaced by a file or link meanwhile: that goes instead.
      if (e == ENOTDIR && ::unlinkat(job.fd, name, 0) == 0) continue;
      note(e);
    }
    ::close(job.fd);
  }
  void note(int e) {
    if (first_error == 0) first_error = e;
  }
};

struct Walker {
  JobQueue* queue = nullptr;   // the remover's input, or
  Remover* inline_ = nullptr;  // the remover itself when no second thread could be started
  std::uint64_t bytes = 0;
  int first_error = 0;

  void note(int e) {
    if (first_error == 0) first_error = e;
  }

  // Takes ownership of `fd`; hands it to the remover after all sub-folders.
  void walk(int fd, std::size_t depth) {
    FolderJob job;
    job.fd = fd;
    // The whole listing is read first: removing entries while a listing is in progress
    // may make the folder skip or repeat some.
    std::vector<char>& listing = listing_at(depth);
    std::size_t used = 0;
    for (;;) {
      if (listing.size() - used < kBatchBytes) listing.resize(used + kBatchBytes);
      long n = read_batch(fd, listing.data() + used, kBatchBytes);
      if (n < 0) {
        note(errno);
        break;  // what was listed is still removed
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    for (std::size_t off = 0; off < used;) {
      auto* d = reinterpret_cast<struct dirent64*>(listing.data() + off);
      off += d->d_reclen;
      const char* name = d->d_name;
      if (is_dot(name)) continue;
      bool folder = d->d_type == DT_DIR;
      if (d->d_type != DT_DIR && d->d_type != DT_LNK) {
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          folder = S_ISDIR(st.st_mode);
          if (!folder && !S_ISLNK(st.st_mode)) bytes += static_cast<std::uint64_t>(st.st_size);
        }
      }
      if (folder) {
        int child = ::openat(fd, name, kDirFlags);
        if (child >= 0) {
          walk(child, depth + 1);
        } else if (errno != ENOTDIR && errno != ELOOP) {
          note(errno);  // cannot be emptied; its removal fails and is noted then
        }
      }
      auto at = static_cast<std::uint32_t>(job.names.size());
      job.names.append(name).push_back('\0');
      (folder ? job.folders : job.files).push_back(at);
    }
    if (queue != nullptr) {
      queue->push(std::move(job));
    } else {
      inline_->process(job);
    }
  }

  // Listings are kept per depth (a folder's listing lives while its sub-folders are walked).
  std::vector<char>& listing_at(std::size_t depth) {
    while (listings.size() <= depth) listings.emplace_back();
    return listings[depth];
  }
  std::deque<std::vector<char>> listings;
};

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
    out.error = os_error_text(errno);
    return out;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (!S_ISLNK(st.st_mode)) out.bytes = static_cast<std::uint64_t>(st.st_size);
    if (::unlink(p.c_str()) == 0) {
      out.removed = true;
    } else {
      out.error = os_error_text(errno);
    }
    return out;
  }
  int dir = ::open(p.c_str(), kDirFlags);
  if (dir < 0) {
    out.error = os_error_text(errno);
    return out;
  }
  JobQueue queue;
  Remover remover;
  Walker walker;
  walker.queue = &queue;
  std::jthread removing;
  try {
    removing = std::jthread([&] { remover.run(queue); });
  } catch (const std::system_error&) {
    // No thread to spare: measure and remove in turn.
    walker.queue = nullptr;
    walker.inline_ = &remover;
  }
  walker.walk(dir, 0);
  if (removing.joinable()) {
    queue.finish();
    removing.join();
  }
  out.bytes = walker.bytes;
  if (::rmdir(p.c_str()) == 0) {
    out.removed = true;
  } else {
    int e = errno;
    out.error = os_error_text(remover.first_error ? remover.first_error : walker.first_error ? walker.first_error : e);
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

}  // namespace velmora::platform
