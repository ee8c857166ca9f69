#include "store/login_backup.h"

#include <system_error>

#include "platform/env.h"
#include "platform/files.h"

namespace velmora {

std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now) {
  return to_string(id) + "-" + platform::local_time_text(now, "%Y%m%d-%H%M%S");
}

fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base) {
  // Anything present under a name (even a dangling link) makes it taken.
  auto taken = [](const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
  };
  fs::path candidate = kind_dir / base;
  for (unsigned n = 2; taken(candidate); ++n) candidate = kind_dir / (base + "-" + std::to_string(n));
  return candidate;
}

Result<std::optional<fs::path>> move_data_to_backup(const fs::path& data_dir, const fs::path& backups_root, AppKind kind,
                                                    const Uuid& id) {
  std::error_code ec;
  (void)fs::status(data_dir, ec);
  if (ec) return std::optional<fs::path>{};
  const fs::path kind_dir = backups_root / std::string(kind_folder(kind));
  if (auto made = platform::create_private_directories(kind_dir); !made) return fail(made.error());
  // One reading of the clock; the suffixes separate resets within the same second.
  const fs::path target = first_free_backup_path(kind_dir, backup_base_name(id, std::chrono::system_clock::now()));
  if (auto moved = platform::move_no_replace(data_dir, target); !moved) return fail(moved.error());
  return std::optional<fs::path>(target);
}

}  // namespace velmora
