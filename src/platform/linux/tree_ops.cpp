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

// Folders more than this many levels above the one being read are reached again through
// ".." (checked to be the same folder) instead of keeping their handles open, so a chain of
// any depth holds at most this many handles, and the walk keeps no stack frame per level.
constexpr std::size_t kOpenLevels = 64;

// One folder on the way down: its whole listing, read before anything in it is entered
// (removing entries while a listing is in progress may make the folder skip or repeat
// some), and the next of its sub-folders to enter.
struct Level {
  int fd = -1;  // -1 while closed (kOpenLevels or more above the deepest level)
  dev_t dev = 0;
  ino_t ino = 0;
  FolderJob job;         // names, files and sub-folders, as the remover wants them
  std::size_t next = 0;  // index into job.folders
};

// Walks a tree depth first with an explicit stack: measures every file (a link counts 0)
// and, when removing, hands each folder over in post-order.
struct Walker {
  bool removing = false;
  JobQueue* queue = nullptr;   // the remover's input, or
  Remover* inline_ = nullptr;  // the remover itself when no second thread could be started
  std::uint64_t bytes = 0;
  int first_error = 0;  // the first failure anywhere (removal reports it)
  int root_error = 0;   // a failure to list the walk's own folder (the size reports it)

  void note(int e) {
    if (first_error == 0) first_error = e;
  }

  // Takes ownership of `fd`, the folder the walk starts at.
  void walk(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      root_error = errno;
      note(errno);
      ::close(fd);
      return;
    }
    root_error = enter(fd, st);
    while (!levels_.empty()) {
      Level& top = levels_.back();
      if (top.next < top.job.folders.size()) {
        const char* name = top.job.names.data() + top.job.folders[top.next++];
        const int child = ::openat(top.fd, name, kDirFlags);
        if (child < 0) {
          // Not a folder any more (its removal then unlinks it), or one that cannot be
          // emptied: its removal fails and is noted then; a size counts it 0.
          if (errno != ENOTDIR && errno != ELOOP) note(errno);
          continue;
        }
        struct stat cst;
        if (::fstat(child, &cst) != 0) {
          note(errno);
          ::close(child);
          continue;
        }
        (void)enter(child, cst);
        continue;
      }
      Level done = std::move(top);
      levels_.pop_back();
      if (!levels_.empty() && levels_.back().fd < 0 && !reopen_parent(done.fd)) {
        // The tree was moved meanwhile: stop rather than follow ".." somewhere else.
        note(ESTALE);
        ::close(done.fd);
        for (Level& l : levels_)
          if (l.fd >= 0) ::close(l.fd);
        levels_.clear();
        return;
      }
      finish(std::move(done));
    }
  }

 private:
  // Lists the folder open at `fd` into a new deepest level; the listing's error, if any.
  int enter(int fd, const struct stat& st) {
    Level level;
    level.fd = fd;
    level.dev = st.st_dev;
    level.ino = st.st_ino;
    int error = 0;
    for (;;) {
      const long n = read_batch(fd, batch_.data(), batch_.size());
      if (n < 0) {
        error = errno;
        note(errno);
        break;  // what was listed is still walked
      }
      if (n == 0) break;
      for (long off = 0; off < n;) {
        auto* d = reinterpret_cast<struct dirent64*>(batch_.data() + off);
        off += d->d_reclen;
        const char* name = d->d_name;
        if (is_dot(name)) continue;
        bool folder = d->d_type == DT_DIR;
        if (d->d_type != DT_DIR && d->d_type != DT_LNK) {  // files need their length; unknown types their kind
          struct stat est;
          if (::fstatat(fd, name, &est, AT_SYMLINK_NOFOLLOW) == 0) {
            folder = S_ISDIR(est.st_mode);
            if (!folder && !S_ISLNK(est.st_mode)) bytes += static_cast<std::uint64_t>(est.st_size);
          }
        }
        if (!folder && !removing) continue;  // measured; a size keeps only the names it enters
        const auto at = static_cast<std::uint32_t>(level.job.names.size());
        level.job.names.append(name).push_back('\0');
        (folder ? level.job.folders : level.job.files).push_back(at);
      }
    }
    if (levels_.size() >= kOpenLevels) {
      Level& far = levels_[levels_.size() - kOpenLevels];
      if (far.fd >= 0) {
        ::close(far.fd);
        far.fd = -1;
      }
    }
    levels_.push_back(std::move(level));
    return error;
  }

  // Opens the deepest remaining level again from its child, if it is still that folder.
  bool reopen_parent(int child_fd) {
    Level& parent = levels_.back();
    const int fd = ::openat(child_fd, "..", kDirFlags);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != parent.dev || st.st_ino != parent.ino) {
      ::close(fd);
      return false;
    }
    parent.fd = fd;
    return true;
  }

  void finish(Level&& level) {
    if (!removing) {
      ::close(level.fd);
      return;
    }
    level.job.fd = level.fd;
    if (queue != nullptr) {
      queue->push(std::move(level.job));
    } else {
      inline_->process(level.job);
    }
  }

  std::vector<Level> levels_;
  std::vector<char> batch_ = std::vector<char>(kBatchBytes);  // one buffer for every listing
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
  Walker walker;
  walker.walk(dir.release());
  if (walker.root_error != 0) return fail(AppError::io_errno(walker.root_error));
  return walker.bytes;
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
  walker.removing = true;
  walker.queue = &queue;
  std::jthread removing;
  try {
    removing = std::jthread([&] { remover.run(queue); });
  } catch (const std::system_error&) {
    // No thread to spare: measure and remove in turn.
    walker.queue = nullptr;
    walker.inline_ = &remover;
  }
  walker.walk(dir);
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
