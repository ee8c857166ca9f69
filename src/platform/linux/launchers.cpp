// Linux wrappers: a ".sh" script and a ".desktop" entry written next to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/utf8.h"
#include "platform/linux/launcher_text.h"
#include "platform/linux/replace_file.h"
#include "platform/env.h"
#include "platform/launchers.h"

namespace velmora::platform {

namespace {

// A reader never sees half a wrapper, and nothing planted in the folder is written through.
int write_file_replacing(const fs::path& path, const std::string& bytes, mode_t mode) {
  return linux_files::replace_file(path, bytes, mode);
}

}  // namespace

std::string wrapper_script_extension() { return ".sh"; }
std::string shortcut_extension() { return ".desktop"; }
std::string wrapper_label() { return shortcut_extension() + " launcher"; }

Result<std::string> wrapper_script_text(const WrapperScript& script) { return linux_text::script_text(script); }

Status write_wrapper_script(const fs::path& path, const std::string& text) {
  if (const int e = write_file_replacing(path, text, 0755); e != 0) return fail(AppError::io_errno(e));
  return {};
}

CommandSpec script_runner(const fs::path& script) { return {"/bin/sh", {script.string()}}; }

fs::path console_start_dir(const fs::path& wrapper_folder) { return wrapper_folder; }

std::string quote_for_terminal(const std::string& arg) { return linux_text::sh_quote(arg); }

bool shortcut_can_hold(const std::string& value) { return value.find('\0') == std::string::npos && is_valid_utf8(value); }

Status create_shortcut(const fs::path& path, const ShortcutSpec& spec) {
  // A stale entry at the path is replaced, never appended to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) (void)::unlink(path.c_str());
  auto text = linux_text::desktop_entry_text(spec);
  if (!text) return fail(text.error());
  // Executable, because file managers only start entries marked so when double-clicked.
  if (const int e = write_file_replacing(path, *text, 0755); e != 0)
    return fail(AppError::of<Err::DesktopEntryWriteFailed>(path.string(), std::error_code(e, std::generic_category()).message()));
  return {};
}

fs::path profile_commands_dir(const fs::path& home) { return home / ".local" / "bin"; }

std::string profile_command_file_name(const std::string& command) { return command; }

std::string profile_command_text(const fs::path& ctl_program, const std::string& profile_id, const std::string& configuration) {
  return linux_text::profile_command_text(ctl_program.string(), profile_id, configuration);
}

bool is_profile_command_text(std::string_view head) { return linux_text::profile_command_configuration(head).has_value(); }

std::optional<std::string> profile_command_configuration(std::string_view head) { return linux_text::profile_command_configuration(head); }

}  // namespace velmora::platform
