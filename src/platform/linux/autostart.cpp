// Start at login through the XDG autostart folder, which GNOME, KDE, Xfce and the other
// desktops of the freedesktop.org family all read.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/linux/launcher_text.h"
#include "platform/linux/replace_file.h"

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
  if (!config) return fail(AppError::of<Err::NoAutostartHome>());
  const fs::path entry = *config / "autostart" / "velmora.desktop";
  std::error_code ec;
  if (!enabled) {
    // A file or a link under our name would start something at login: removing the link
    // itself leaves what it points to alone. A folder is not ours and stays.
    const FileType type = file_type(entry);
    if ((type == FileType::File || type == FileType::Symlink) && !fs::remove(entry, ec) && ec) return fail(AppError::io_code(ec));
    return {};
  }
  if (auto st = create_shared_directories(entry.parent_path()); !st) return st;
  // Replaced by a rename, so a link planted at the name is replaced, never written through.
  if (const int e = linux_files::replace_file(entry, linux_text::autostart_entry_text(velmora_program()), 0644); e != 0)
    return fail(AppError::io_errno(e));
  return {};
}

}  // namespace velmora::platform
