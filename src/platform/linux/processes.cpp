// Process listing from /proc and signals. One pass over /proc reads each process's
// cmdline and, for those that have one, its stat line for the parent id, and the
// environment of the few that a query names.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <unordered_set>
#include <unordered_map>

#include "base/utf8.h"
#include "platform/linux/proc_text.h"
#include "platform/processes.h"

namespace velmora::platform {
namespace {

bool parse_pid(const char* name, std::uint32_t& pid) {
  if (*name == '\0') return false;
  std::uint64_t v = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    if (v > 0x7fffffffULL) return false;
  }
  pid = static_cast<std::uint32_t>(v);
  return pid != 0;
}

// Reads a whole small /proc file relative to `dir_fd` into `out`.
bool read_at(int dir_fd, const char* rel, std::string& out) {
  out.clear();
  int fd = ::openat(dir_fd, rel, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return true;
}

struct ProcDir {
  DIR* dir = ::opendir("/proc");
  ~ProcDir() {
    if (dir) ::closedir(dir);
  }
};

bool valid_target(std::uint32_t pid) { return pid != 0 && pid <= static_cast<std::uint32_t>(INT_MAX); }

// The queried variables of a candidate: a process of this user whose program the query
// names. Root could read everyone's, but another user's environment is none of ours.
EnvValues queried_environment(int proc_fd, std::uint32_t pid, const char* pid_name, std::string_view exe, std::string_view cmdline,
                              const EnvironmentQuery& query, uid_t me, std::string& buffer) {
  if (query.empty()) return {};
  const std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
  if (!query.names_program(exe) && !query.names_program(argv0)) return {};
  struct stat st {};
  if (::fstatat(proc_fd, pid_name, &st, 0) != 0 || st.st_uid != me) return {};
  char rel[64];
  std::snprintf(rel, sizeof rel, "%u/environ", pid);
  if (!read_at(proc_fd, rel, buffer)) return {};
  return kept_variables(buffer, query);
}

std::vector<ProcessRecord> list(bool details, const EnvironmentQuery& query) {
  std::vector<ProcessRecord> out;
  ProcDir proc;
  if (proc.dir == nullptr) return out;
  const int proc_fd = ::dirfd(proc.dir);
  const uid_t me = ::getuid();
  std::string cmdline, stat, environ_text;
  char rel[64];
  char target[PATH_MAX];
  while (dirent* e = ::readdir(proc.dir)) {
    std::uint32_t pid = 0;
    if (!parse_pid(e->d_name, pid)) continue;
    // A process without a program (a kernel thread, a zombie, one just gone) has no
    // command line either: one readlink tells, where reading the file takes four calls,
    // and kernel threads are most of a system's processes. Another user's program is
    // unreadable (EACCES), not missing; argv[0] then stands alone.
    std::snprintf(rel, sizeof rel, "%u/exe", pid);
    const ssize_t n = ::readlinkat(proc_fd, rel, target, sizeof target);
    if (n < 0 && errno == ENOENT) continue;
    const std::string_view exe = n > 0 ? std::string_view(target, static_cast<std::size_t>(n)) : std::string_view();
    std::snprintf(rel, sizeof rel, "%u/cmdline", pid);
    // Kernel threads and zombies have an empty command line; they are never ours to match.
    if (!read_at(proc_fd, rel, cmdline)) continue;
    if (cmdline.find_first_not_of('\0') == std::string::npos) continue;
    EnvValues env = queried_environment(proc_fd, pid, e->d_name, exe, cmdline, query, me, environ_text);
    if (!details) {
      out.emplace_back(pid, 0, command_line_from_proc(cmdline), std::vector<std::string>{}, lossy_utf8(exe), std::move(env));
      continue;
    }
    std::snprintf(rel, sizeof rel, "%u/stat", pid);
    if (!read_at(proc_fd, rel, stat)) stat.clear();
    ProcessRecord r = process_record_from_proc(pid, cmdline, stat, exe);
    r.env = std::move(env);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::vector<ProcessRecord> list_processes(const EnvironmentQuery& query) { return list(true, query); }

std::vector<ProcessRecord> list_command_lines(const EnvironmentQuery& query) { return list(false, query); }

void request_close(std::uint32_t pid) {
  if (valid_target(pid)) ::kill(static_cast<pid_t>(pid), SIGTERM);
}

void terminate_tree(std::uint32_t pid) {
  if (!valid_target(pid)) return;
  // Parent links of every process (with or without a command line), taken once.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children;
  {
    ProcDir proc;
    if (proc.dir != nullptr) {
      const int proc_fd = ::dirfd(proc.dir);
      std::string stat;
      char rel[64];
      while (dirent* e = ::readdir(proc.dir)) {
        std::uint32_t p = 0;
        if (!parse_pid(e->d_name, p)) continue;
        std::snprintf(rel, sizeof rel, "%u/stat", p);
        char state = 0;
        std::uint32_t ppid = 0;
        if (read_at(proc_fd, rel, stat) && linux_text::parse_proc_stat(stat, state, ppid) && ppid != 0) children[ppid].push_back(p);
      }
    }
  }
  std::vector<std::uint32_t> order{pid};
  std::unordered_set<std::uint32_t> seen{pid};  // a reused pid could otherwise loop
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto it = children.find(order[i]);
    if (it == children.end()) continue;
    for (std::uint32_t c : it->second)
      if (seen.insert(c).second) order.push_back(c);
  }
  const auto self = static_cast<std::uint32_t>(::getpid());
  for (std::uint32_t p : order)
    if (valid_target(p) && p != self && p != 1) ::kill(static_cast<pid_t>(p), SIGKILL);
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
  if (!valid_target(pid)) return std::nullopt;
  std::string stat;
  char rel[64];
  std::snprintf(rel, sizeof rel, "/proc/%u/stat", pid);
  if (!read_at(AT_FDCWD, rel, stat)) return std::nullopt;
  return linux_text::proc_stat_start_time(stat);
}

bool process_alive(std::uint32_t pid) {
  if (!valid_target(pid)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  std::string stat;
  char rel[64];
  std::snprintf(rel, sizeof rel, "/proc/%u/stat", pid);
  if (!read_at(AT_FDCWD, rel, stat)) return false;
  char state = 0;
  std::uint32_t ppid = 0;
  if (!linux_text::parse_proc_stat(stat, state, ppid)) return false;
  return state != 'Z' && state != 'X' && state != 'x';
}

namespace {

// -1 with errno ENOSYS where the kernel (before 5.3) or the headers lack pidfd_open.
int open_pidfd(std::uint32_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

bool wait_for_exit(const std::vector<std::uint32_t>& pids, std::chrono::milliseconds timeout, std::chrono::milliseconds fallback_poll) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  // A pidfd turns readable once its process has exited (a zombie included), and from then on
  // keeps naming that process even if its pid is reused.
  std::vector<pollfd> watched;
  std::vector<std::uint32_t> checked;  // no pidfd to be had: the old check every fallback_poll
  struct CloseAll {
    std::vector<pollfd>& fds;
    ~CloseAll() {
      for (const auto& p : fds) ::close(p.fd);
    }
  } close_all{watched};
  for (std::uint32_t pid : pids) {
    if (!valid_target(pid)) continue;
    const int fd = open_pidfd(pid);
    if (fd >= 0) {
      watched.push_back({fd, POLLIN, 0});
    } else if (errno != ESRCH) {
      checked.push_back(pid);
    }
  }
  for (;;) {
    std::erase_if(checked, [](std::uint32_t pid) { return !process_alive(pid); });
    if (watched.empty() && checked.empty()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (!checked.empty()) wait = std::min(wait, fallback_poll);
    const int n = ::poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) {
      std::erase_if(watched, [](const pollfd& p) {
        if (p.revents == 0) return false;
        ::close(p.fd);
        return true;
      });
    }
  }
}

namespace {

std::string link_target(int dir_fd, const char* rel) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(dir_fd, rel, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool under(std::string_view path, std::string_view dir) {
  return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/' || dir == "/");
}

}  // namespace

std::vector<FolderUser> processes_using(const fs::path& dir) {
  std::vector<FolderUser> out;
  std::error_code ec;
  // /proc shows resolved paths; compare against the folder's resolved form.
  const std::string folder = fs::weakly_canonical(fs::absolute(dir, ec), ec).string();
  if (ec || folder.empty()) return out;
  ProcDir proc;
  if (proc.dir == nullptr) return out;
  const int proc_fd = ::dirfd(proc.dir);
  const uid_t me = ::getuid();
  const auto self = static_cast<std::uint32_t>(::getpid());
  char rel[64];
  while (dirent* e = ::readdir(proc.dir)) {
    std::uint32_t pid = 0;
    if (!parse_pid(e->d_name, pid) || pid == self) continue;
    struct stat st {};
    if (::fstatat(proc_fd, e->d_name, &st, 0) != 0 || st.st_uid != me) continue;
    std::snprintf(rel, sizeof rel, "%u/cwd", pid);
    bool uses = under(link_target(proc_fd, rel), folder);
    if (!uses) {
      std::snprintf(rel, sizeof rel, "%u/fd", pid);
      const int fd_dir = ::openat(proc_fd, rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd_dir >= 0) {
        if (DIR* fds = ::fdopendir(fd_dir)) {
          while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            if (under(link_target(fd_dir, f->d_name), folder)) {
              uses = true;
              break;
            }
          }
          ::closedir(fds);
        } else {
          ::close(fd_dir);
        }
      }
    }
    if (!uses) continue;
    std::snprintf(rel, sizeof rel, "%u/exe", pid);
    std::string program = link_target(proc_fd, rel);
    if (program.empty()) {
      std::snprintf(rel, sizeof rel, "%u/cmdline", pid);
      std::string cmdline;
      if (read_at(proc_fd, rel, cmdline)) program = cmdline.substr(0, cmdline.find('\0'));
    }
    out.push_back({pid, lossy_utf8(program)});
  }
  return out;
}

}  // namespace velmora::platform
