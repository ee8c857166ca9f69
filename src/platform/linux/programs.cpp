// Starting programs: captured runs, detached starts, attached children, exec.
// Programs always get an argument vector; no shell parses our arguments except where a
// shell is itself the program and receives one command text.
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/linux/fd.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/program_search.h"
#include "platform/programs.h"

extern char** environ;

namespace velmora::platform {
namespace {

// Owns the strings behind an argv/envp array.
struct CStrings {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  // Call this after the last change to store: growing it can move the strings and leave the
  // pointers dangling. Moving the whole struct keeps them valid, but a copy would still point into
  // the original's strings.
  void seal() {
    ptrs.clear();
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  char** data() { return ptrs.data(); }
};

// argv[0] is the program as the caller gave it, even when a search has found its full path.
CStrings make_argv(const fs::path& program, const std::vector<std::string>& args) {
  CStrings a;
  a.store.reserve(args.size() + 1);
  a.store.push_back(program.string());
  a.store.insert(a.store.end(), args.begin(), args.end());
  a.seal();
  return a;
}

// The current environment with `extra` replacing or adding variables.
CStrings make_env(const EnvVars& extra) {
  CStrings e;
  std::set<std::string> names;
  for (const auto& [k, v] : extra) names.insert(k);
  // Inherited entries whose name is in extra are dropped first, so the program does not see an old
  // and a new value of one variable. Entries without = are kept.
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
    std::string_view entry(*p);
    auto eq = entry.find('=');
    if (eq != std::string_view::npos && names.count(std::string(entry.substr(0, eq)))) continue;
    e.store.emplace_back(entry);
  }
  for (const auto& [k, v] : extra) e.store.push_back(k + "=" + v);
  e.seal();
  return e;
}

bool has_slash(const fs::path& p) { return p.native().find('/') != std::string::npos; }

// A path with a slash is returned without a check; if it is bad, the later exec reports why.
std::optional<fs::path> resolve_program(const fs::path& program) {
  if (has_slash(program)) return program;
  return find_on_path(program.string());
}

// Reaps the child, so it works once per pid. A signal death is mapped as shells do it: SIGKILL,
// number 9, gives 137. A failed waitpid gives -1.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Spawn attributes shared by captured runs and attached children: default signal
// handling and an empty mask, whatever the calling thread had.
struct SpawnAttr {
  posix_spawnattr_t attr{};
  SpawnAttr() {
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of these two signals cannot be changed, so they are left out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags posix_spawn would ignore the mask and the signal set stored above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

// The child carries out the actions in the order they were added, so callers must add them in that
// order.
struct FileActions {
  posix_spawn_file_actions_t fa{};
  FileActions() { posix_spawn_file_actions_init(&fa); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

// Appends what the pipe holds now and clears open at its end. The descriptor must be non-blocking,
// or the read after a full buffer could hang.
void drain(int fd, std::string& sink, bool& open) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      sink.append(buf, static_cast<std::size_t>(n));
      // A short read means the pipe was emptied for now; poll reports it again when more arrives.
      if (static_cast<std::size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    open = false;  // EOF or a hard error
    return;
  }
}

}  // namespace

// Starts the program with empty input, gathers its output until the pipes close, then collects the
// exit code. Failing to start is an error, while a non-zero exit or a timeout is an ordinary
// result that keeps the output read so far.
Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr,
                             std::optional<std::chrono::milliseconds> limit) {
  Captured r;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || (capture_stderr && ::pipe2(err, O_CLOEXEC) != 0)) {
    // Saved first, because the close calls below may change errno. Ends that were not opened are
    // still -1 and are skipped.
    const int e = errno;
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
    return fail(AppError::io_errno(e));
  }
  Fd out_r(out[0]), out_w(out[1]), err_r(err[0]), err_w(err[1]);

  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.fa, out_w.get(), 1);
  if (capture_stderr)
    posix_spawn_file_actions_adddup2(&fa.fa, err_w.get(), 2);
  else
    posix_spawn_file_actions_addopen(&fa.fa, 2, "/dev/null", O_WRONLY, 0);
  // Must come after the dup2 actions, whose source descriptors it closes. It also catches
  // descriptors opened elsewhere without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&fa.fa, 3);
  SpawnAttr attr;
  if (limit) {
    // Its own process group, so that the children it leaves behind can be ended with it.
    short flags = 0;
    // setflags replaces the whole set, so the signal flags from SpawnAttr are read and kept.
    posix_spawnattr_getflags(&attr.attr, &flags);
    posix_spawnattr_setflags(&attr.attr, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(&attr.attr, 0);
  }
  auto argv = make_argv(program, args);

  pid_t pid = -1;
  int rc = has_slash(program) ? ::posix_spawn(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), environ)
                              : ::posix_spawnp(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), environ);
  // The parent must drop its write ends: while it held them, the pipes would never reach their end
  // and the loop below would not finish.
  out_w.reset();
  err_w.reset();
  if (rc != 0) return fail(AppError::io_errno(rc));

  ::fcntl(out_r.get(), F_SETFL, O_NONBLOCK);
  if (capture_stderr) ::fcntl(err_r.get(), F_SETFL, O_NONBLOCK);
  bool out_open = true, err_open = capture_stderr;
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  // Ends when the pipes close, not when the program exits: a background child that inherited them
  // keeps the loop going.
  while (out_open || err_open) {
    pollfd fds[2];
    nfds_t n = 0;
    if (out_open) fds[n++] = {out_r.get(), POLLIN, 0};
    if (err_open) fds[n++] = {err_r.get(), POLLIN, 0};
    int wait_ms = -1;
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        // Descendants first, while the parent links still lead to them; then the group,
        // which also holds children whose parent has already exited.
        terminate_tree(static_cast<std::uint32_t>(pid));
        ::kill(-pid, SIGKILL);
        r.timed_out = true;
        break;
      }
      // Capped at one second, which also keeps the value within an int. A poll that returns
      // nothing just goes round and checks the deadline again.
      wait_ms = static_cast<int>(std::min<long long>(left, 1000));
    }
    const int ready = ::poll(fds, n, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must reach drain, which then
      // sees the end of the pipe.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_r.get())
        drain(out_r.get(), r.out, out_open);
      else
        drain(err_r.get(), r.err, err_open);
    }
  }
  // Reaping comes after the kills above, so the pid could not have been reused when they were
  // sent. A program ended by them gives 137; one that had already exited keeps its own code.
  r.exit_code = wait_for(pid);
  return r;
}

// Returns once the program has been started or has failed to start, without waiting for it to
// finish.
Status spawn_detached(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto exe = resolve_program(program);
  if (!exe) return fail(AppError::io_errno(ENOENT));
  // Everything the children touch is prepared before fork: after fork only
  // async-signal-safe calls are allowed in a threaded program.
  auto argv = make_argv(program, args);
  auto envp = make_env(extra_env);
  const std::string exe_path = exe->string();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigset_t all, old, none;
  sigfillset(&all);
  sigemptyset(&none);

  // Tells the parent how execve went. Success closes the write end through close-on-exec, so the
  // parent reads nothing; failure sends the errno. That is why the child marks its descriptors
  // close-on-exec instead of closing them at once.
  int errpipe[2];
  if (::pipe2(errpipe, O_CLOEXEC) != 0) return fail(AppError::io_errno(errno));
  Fd err_r(errpipe[0]), err_w(errpipe[1]);

  // Blocked so that no handler of ours runs in the forked children.
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t mid = ::fork();
  if (mid == 0) {
    // Double fork: the program is re-parented to init, so it is never our zombie and
    // outlives us; setsid detaches it from our session and terminal.
    ::setsid();
    pid_t pid = ::fork();
    if (pid == 0) {
      int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        // open may itself have returned 0, 1 or 2 if that descriptor was closed, and then it must
        // stay open.
        if (null_fd > 2) ::close(null_fd);
      }
      ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
      // Handlers are reset before the mask is lifted, so a pending signal cannot run our code in
      // the child. The calls for SIGKILL and SIGSTOP fail harmlessly.
      for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(exe_path.c_str(), argv.data(), envp.data());
      int e = errno;
      (void)!::write(errpipe[1], &e, sizeof e);
      ::_exit(127);
    }
    ::_exit(pid < 0 ? 1 : 0);
  }
  // Saved before later calls can overwrite it.
  int fork_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // Otherwise our own write end would keep the read below waiting forever after a successful
  // start.
  err_w.reset();
  if (mid < 0) return fail(AppError::io_errno(fork_errno));
  // The middle process exits right after its fork, so this wait is short and leaves no zombie.
  int mid_status = wait_for(mid);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(err_r.get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof child_errno)) return fail(AppError::io_errno(child_errno));
  // The middle process exits with 1 when the second fork fails. Its errno is not passed back, so
  // EAGAIN stands for it.
  if (mid_status != 0) return fail(AppError::io_errno(EAGAIN));
  return {};
}

// The child stays ours: the caller should pass the returned pid to reap_child, or it remains a
// zombie after it exits.
Result<std::uint32_t> spawn_child(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa.fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa.fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa.fa, 3);
  SpawnAttr attr;
  auto argv = make_argv(program, args);
  auto envp = make_env(extra_env);
  pid_t pid = -1;
  int rc = has_slash(program) ? ::posix_spawn(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), envp.data())
                              : ::posix_spawnp(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), envp.data());
  if (rc != 0) return fail(AppError::io_errno(rc));
  return static_cast<std::uint32_t>(pid);
}

int reap_child(std::uint32_t pid) {
  // waitpid reads 0 and negative numbers as process groups, so a pid that would become negative in
  // the cast is refused too.
  if (pid == 0 || pid > 0x7fffffffU) return -1;
  return wait_for(static_cast<pid_t>(pid));
}

// Does not return on success, since the program takes over this process and its pid. The lookup
// comes before the new environment is built, so a PATH in extra_env does not affect it.
Status exec_replace(const fs::path& program, const std::vector<std::string>& args, const EnvVars& extra_env) {
  auto exe = resolve_program(program);
  if (!exe) return fail(AppError::io_errno(ENOENT));
  auto argv = make_argv(program, args);
  auto envp = make_env(extra_env);
  // The tool starts with default signal handling, as from the shell that started us.
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  ::execve(exe->c_str(), argv.data(), envp.data());
  return fail(AppError::io_errno(errno));
}

// The kernel keeps this link for the running process, so the answer does not depend on argv[0] or
// PATH.
std::optional<fs::path> current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

}  // namespace velmora::platform
