// Starting programs: captured runs, detached starts, PATH search and terminal windows.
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
#include "platform/linux/launcher_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"

extern char** environ;

namespace velmora::platform {
namespace {

// Owns the strings behind an argv/envp array.
struct CStrings {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  void seal() {
    ptrs.clear();
    for (auto& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  char** data() { return ptrs.data(); }
};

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

bool executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<fs::path> resolve_program(const fs::path& program) {
  if (has_slash(program)) return program;
  return find_on_path(program.string());
}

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
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

struct FileActions {
  posix_spawn_file_actions_t fa{};
  FileActions() { posix_spawn_file_actions_init(&fa); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

void drain(int fd, std::string& sink, bool& open) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      sink.append(buf, static_cast<std::size_t>(n));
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

CaptureResult run_capture(const fs::path& program, const std::vector<std::string>& args, bool capture_stderr,
                          std::optional<std::chrono::milliseconds> limit) {
  CaptureResult r;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || (capture_stderr && ::pipe2(err, O_CLOEXEC) != 0)) {
    r.start_error = std::strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) ::close(fd);
    return r;
  }
  Fd out_r(out[0]), out_w(out[1]), err_r(err[0]), err_w(err[1]);

  FileActions fa;
  posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.fa, out_w.get(), 1);
  if (capture_stderr)
    posix_spawn_file_actions_adddup2(&fa.fa, err_w.get(), 2);
  else
    posix_spawn_file_actions_addopen(&fa.fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&fa.fa, 3);
  SpawnAttr attr;
  if (limit) {
    // Its own process group, so that the children it leaves behind can be ended with it.
    short flags = 0;
    posix_spawnattr_getflags(&attr.attr, &flags);
    posix_spawnattr_setflags(&attr.attr, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(&attr.attr, 0);
  }
  auto argv = make_argv(program, args);

  pid_t pid = -1;
  int rc = has_slash(program) ? ::posix_spawn(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), environ)
                              : ::posix_spawnp(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), environ);
  out_w.reset();
  err_w.reset();
  if (rc != 0) {
    r.start_error = std::strerror(rc);
    return r;
  }
  r.started = true;

  ::fcntl(out_r.get(), F_SETFL, O_NONBLOCK);
  if (capture_stderr) ::fcntl(err_r.get(), F_SETFL, O_NONBLOCK);
  bool out_open = true, err_open = capture_stderr;
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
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
      wait_ms = static_cast<int>(std::min<long long>(left, 1000));
    }
    const int ready = ::poll(fds, n, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_r.get())
        drain(out_r.get(), r.out, out_open);
      else
        drain(err_r.get(), r.err, err_open);
    }
  }
  r.exit_code = wait_for(pid);
  return r;
}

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
        if (null_fd > 2) ::close(null_fd);
      }
      ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
      for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(exe_path.c_str(), argv.data(), envp.data());
      int e = errno;
      (void)!::write(errpipe[1], &e, sizeof e);
      ::_exit(127);
    }
    ::_exit(pid < 0 ? 1 : 0);
  }
  int fork_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  err_w.reset();
  if (mid < 0) return fail(AppError::io_errno(fork_errno));
  int mid_status = wait_for(mid);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(err_r.get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof child_errno)) return fail(AppError::io_errno(child_errno));
  if (mid_status != 0) return fail(AppError::io_errno(EAGAIN));
  return {};
}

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
  if (pid == 0 || pid > 0x7fffffffU) return -1;
  return wait_for(static_cast<pid_t>(pid));
}

std::optional<fs::path> find_on_path_outside(const std::string& command, const fs::path& skip_dir) {
  if (command.empty() || command.find('/') != std::string::npos) return std::nullopt;
  const std::string path = env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  const fs::path skip = skip_dir.lexically_normal();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(':', start);
    const fs::path dir = fs::path(path.substr(start, end == std::string::npos ? std::string::npos : end - start)).lexically_normal();
    // A relative entry names a different folder in every working folder.
    std::error_code ec;
    const bool skipped = !dir.is_absolute() || dir == skip || (dir / "") == (skip / "") || fs::equivalent(dir, skip_dir, ec);
    if (!skipped && executable_file(dir / command)) return dir / command;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::optional<fs::path> find_on_path(const std::string& command) {
  if (command.empty()) return std::nullopt;
  if (command.find('/') != std::string::npos) {
    if (executable_file(command)) return fs::path(command);
    return std::nullopt;
  }
  const std::string path = env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / command;
    if (executable_file(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

bool folder_on_path(const fs::path& dir) {
  const std::string path = env_var("PATH").value_or("");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    const fs::path entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Both with a trailing separator, so "/x/bin/" and "/x/bin" compare equal.
    if (!entry.empty() && (entry / "").lexically_normal() == (dir / "").lexically_normal()) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::optional<fs::path> cli_fallback_probe(const fs::path& home, const std::string& command) {
  // npm's two usual per-user prefixes when PATH does not carry them.
  for (const fs::path& p : {home / ".local" / "bin" / command, home / ".npm-global" / "bin" / command})
    if (executable_file(p)) return p;
  return std::nullopt;
}

std::vector<fs::path> desktop_candidates(const std::string& exe_name) {
  std::vector<fs::path> out;
  if (auto p = find_on_path(exe_name + "-desktop")) out.push_back(*p);
  std::string capital = exe_name;
  if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  out.push_back(fs::path("/opt") / capital / exe_name);
  out.push_back(fs::path("/opt") / exe_name / exe_name);
  out.push_back(fs::path("/opt") / (exe_name + "-desktop") / exe_name);
  out.push_back(fs::path("/usr/lib") / (exe_name + "-desktop") / exe_name);
  out.push_back(fs::path("/usr/lib") / exe_name / exe_name);
  return out;
}

namespace {

// How a terminal takes a title and a program with its arguments. The title is always a
// separate argument; a terminal whose title option would parse it further gets none.
std::vector<std::string> terminal_args(const fs::path& terminal, const std::string& title, const std::string& script) {
  const std::string name = terminal.filename().string();
  std::vector<std::string> cmd{"/bin/sh", "-c", script};
  std::vector<std::string> head;
  if (name == "gnome-terminal" || name == "mate-terminal") {
    head = {"--title", title, "--"};
  } else if (name == "xfce4-terminal") {
    head = {"--title", title, "-x"};
  } else if (name == "kitty" || name == "foot") {
    head = {"--title", title};
  } else if (name == "alacritty") {
    head = {"--title", title, "-e"};
  } else if (name == "konsole") {
    head = {"-e"};  // its title option is a profile-property list; a name could add properties
  } else if (name == "x-terminal-emulator" || name == "xterm" || name == "uxterm" || name == "urxvt" || name == "rxvt" ||
             name == "lxterminal" || name == "terminator" || name == "tilix") {
    head = {"-T", title, "-e"};  // the x-terminal-emulator convention
  } else {
    head = {"-e"};
  }
  head.insert(head.end(), cmd.begin(), cmd.end());
  return head;
}

std::optional<fs::path> pick_terminal() {
  if (auto t = env_var("TERMINAL"); t && !t->empty())
    if (auto p = find_on_path(*t)) return p;
  for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"})
    if (auto p = find_on_path(name)) return p;
  return std::nullopt;
}

}  // namespace

std::string cli_install_text(std::string_view, std::string_view package, std::string_view display_name) {
  return linux_text::npm_install_script(package, display_name);
}

Status open_in_terminal(const std::string& command_text, const std::string& title, const EnvVars& extra_env) {
  auto terminal = pick_terminal();
  if (!terminal) return fail(AppError::io("no terminal emulator found (set $TERMINAL)"));
  // The command gets its own line so that a trailing comment cannot swallow the rest; the
  // window then stays open until a key is pressed, as on the other platform.
  // Console tools start in the home folder, as from a fresh terminal: the tool treats its
  // working folder as the user's project, and ours is wherever Velmora was started.
  const std::string start = home_dir() ? "cd -- " + quote_for_terminal(home_dir()->string()) + " 2>/dev/null\n" : std::string();
  const std::string script =
      start + command_text + "\necho\necho '--- done ---'\nprintf 'Press Enter to close . . . '\nread -r _ || true\n";
  return spawn_detached(*terminal, terminal_args(*terminal, title, script), extra_env);
}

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

std::optional<fs::path> current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

}  // namespace velmora::platform
