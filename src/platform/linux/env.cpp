// User folders and environment (XDG base directories stand in for the Windows known
// folders), and secure random bytes for profile ids.
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/linux/fd.h"

namespace velmora::platform {
namespace {

std::optional<fs::path> absolute_env_dir(const char* name) {
  auto v = env_var(name);
  if (!v || v->empty()) return std::nullopt;
  fs::path p(*v);
  // The XDG rules ignore relative values.
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

fs::path data_home(const fs::path& home) {
  if (auto d = absolute_env_dir("XDG_DATA_HOME")) return *d;
  return home / ".local" / "share";
}

}  // namespace

std::optional<std::string> env_var(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

std::optional<std::string> user_locale_name() {
  // The order in which the C library picks the messages' locale.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = env_var(name); v && !v->empty()) return v;
  }
  return std::nullopt;
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_utf8_console() {}

void set_env_var(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

std::string platform_name() { return "linux"; }

std::optional<fs::path> home_dir() {
  if (auto h = env_var("HOME"); h && !h->empty()) return fs::path(*h);
  // No $HOME (services, some sandboxes): the passwd entry is the next authority.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr &&
      found->pw_dir[0] != '\0' && is_valid_utf8(found->pw_dir))
    return fs::path(found->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> roaming_dir() {
  if (auto d = absolute_env_dir("XDG_CONFIG_HOME")) return d;
  if (auto h = home_dir()) return *h / ".config";
  return std::nullopt;
}

// Wrappers live where the desktop's application menu finds them.
fs::path wrappers_root(const fs::path& home) { return data_home(home) / "applications" / "velmora"; }

fs::path legacy_wrappers_dir(const fs::path& home) { return data_home(home) / "applications" / "Tarnwick"; }

std::optional<fs::path> account_url_handler_file(const fs::path& home) {
  return data_home(home) / "applications" / "claude-code-url-handler.desktop";
}

namespace {

Status read_urandom(unsigned char* out, std::size_t len) {
  const Fd fd = open_fd("/dev/urandom", O_RDONLY);
  if (!fd.ok()) return fail(AppError::io_errno(errno));
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::read(fd.get(), out + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(AppError::io_errno(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Status secure_random(void* out, std::size_t len) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::getrandom(bytes + done, len - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kernels without the call (or a sandbox that forbids it): the device still works.
      if (errno == ENOSYS || errno == EPERM) return read_urandom(bytes + done, len - done);
      return fail(AppError::io_errno(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace velmora::platform
