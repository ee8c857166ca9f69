// Linux launchers: a ".sh" script and a ".desktop" entry written next to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/utf8.h"
#include "platform/linux/launcher_text.h"
#include "platform/env.h"
#include "platform/launchers.h"

namespace velmora::platform {

namespace {

// Writes the bytes to a temporary sibling and renames it over the target, so a reader
// never sees half a launcher. Returns the errno of the failing step (0 on success).
int write_file_replacing(const fs::path& path, const std::string& bytes, mode_t mode) {
  fs::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return e;
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have narrowed the mode at creation; launchers need exactly this one.
  if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return e;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return e;
  }
  return 0;
}

}  // namespace

std::string launcher_script_extension() { return ".sh"; }
std::string shortcut_extension() { return ".desktop"; }

Result<std::string> launcher_script_text(const LauncherScript& script) { return linux_text::script_text(script); }

Status write_launcher_script(const fs::path& path, const std::string& text) {
  if (const int e = write_file_replacing(path, text, 0755); e != 0) return fail(AppError::io_errno(e));
  return {};
}

CommandSpec script_runner(const fs::path& script) { return {"/bin/sh", {script.string()}}; }

fs::path console_start_dir(const fs::path& launcher_folder) { return home_dir().value_or(launcher_folder); }

std::string quote_for_terminal(const std::string& arg) { return linux_text::sh_quote(arg); }

bool shortcut_can_hold(const std::string& value) {
  return value.find('\0') == std::string::npos && is_valid_utf8(value);
}

Status create_shortcut(const fs::path& path, const ShortcutSpec& spec) {
  // A stale entry at the path is replaced, never appended to.
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) (void)::unlink(path.c_str());
  auto text = linux_text::desktop_entry_text(spec);
  if (!text) return fail(text.error());
  // Executable, because file managers only start entries marked so when double-clicked.
  if (const int e = write_file_replacing(path, *text, 0755); e != 0)
    return fail(AppError::message("could not write desktop entry " + path.string() + ": " + std::error_code(e, std::generic_category()).message()));
  return {};
}

fs::path profile_commands_dir(const fs::path& home) { return home / ".local" / "bin"; }

std::string profile_command_file_name(const std::string& command) { return command; }

std::string profile_command_text(const fs::path& ctl_program, const std::string& profile_id) {
  return linux_text::profile_command_text(ctl_program.string(), profile_id);
}

bool is_profile_command_text(std::string_view head) {
  const std::string expected = "#!/bin/sh\n" + std::string(linux_text::kProfileCommandMark) + "\n";
  return head.substr(0, expected.size()) == expected;
}

}  // namespace velmora::platform
