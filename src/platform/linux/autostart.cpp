// Start at login through the XDG autostart folder, which GNOME, KDE, Xfce and the other
// desktops of the freedesktop.org family all read.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/linux/launcher_text.h"

namespace velmora::platform {
namespace {

// The desktop program: this program itself, or the one installed beside it (velmoractl
// and velmora are installed side by side), else whatever PATH finds.
std::string velmora_program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "velmora";
  if (self.filename() == "velmora") return self.string();
  const fs::path beside = self.parent_path() / "velmora";
  if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  return "velmora";
}

}  // namespace

Status set_start_at_login(bool enabled) {
  auto config = roaming_dir();
  if (!config) return fail(AppError::io("no home folder to hold the autostart entry"));
  const fs::path entry = *config / "autostart" / "velmora.desktop";
  std::error_code ec;
  if (!enabled) {
    // Only a file is ours to remove; anything else under that name is left alone.
    if (file_type(entry) == FileType::File && !fs::remove(entry, ec) && ec) return fail(AppError::io_code(ec));
    return {};
  }
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return fail(AppError::io_code(ec));
  return write_file(entry, linux_text::autostart_entry_text(velmora_program()), true);
}

}  // namespace velmora::platform
