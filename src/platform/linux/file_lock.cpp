// The lock of the owned files: what lets velmoractl and the app change the same
// profiles.json without losing each other's changes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/files.h"

namespace velmora::platform {

namespace {

// The process that holds a lock on the file behind `fd`, from the kernel's lock table
// (/proc/locks: "1: FLOCK ADVISORY WRITE 4242 08:02:1234 0 EOF"); empty when it cannot tell.
std::string lock_holder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  std::ifstream locks("/proc/locks");
  std::string line;
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, mode, access, pid, where;
    if (!(fields >> number >> type)) continue;
    if (type == "->") continue;  // a waiter, listed under the holder
    if (!(fields >> mode >> access >> pid >> where)) continue;
    if (where != want) continue;
    std::string comm;
    std::ifstream name("/proc/" + pid + "/comm");
    std::getline(name, comm);
    return comm.empty() ? "pid " + pid : "pid " + pid + ", " + comm;
  }
  return {};
}

}  // namespace

void FileLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the descriptor drops the flock
  fd_ = -1;
}

Result<FileLock> lock_file_exclusive(const fs::path& lock_path, std::chrono::milliseconds limit) {
  std::error_code ec;
  if (lock_path.has_parent_path()) fs::create_directories(lock_path.parent_path(), ec);
  // O_NONBLOCK: a FIFO planted in the lock's place must not hang the open.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return fail(AppError::io(lock_path.string() + ": " + os_error_text(errno)));
  FileLock lock(fd);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) return fail(AppError::of<Err::NotARegularFile>(lock_path.string()));
  // Polled rather than a blocking flock: a holder that never lets go (a stopped process, a
  // hung script) costs a clear error after `limit`, never a frozen program.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fail(AppError::io(lock_path.string() + ": " + os_error_text(errno)));
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  const std::string holder = lock_holder(fd);
  char waited[32];
  std::snprintf(waited, sizeof waited, "%.1f", static_cast<double>(limit.count()) / 1000.0);
  if (holder.empty()) return fail(AppError::of<Err::LockHeld>(lock_path.string(), waited));
  return fail(AppError::of<Err::LockHeldBy>(lock_path.string(), holder, waited));
}

}  // namespace velmora::platform
