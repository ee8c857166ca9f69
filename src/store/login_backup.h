#pragma once
// Backups made by a login reset: "<Profile Backups>/<kind>/<id>-<local time>[-N]".
#include <chrono>
#include <optional>
#include <string>

#include "model/storage.h"

namespace velmora {

// id + "-" + local time as "%Y%m%d-%H%M%S".
[[nodiscard]] std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now);
// `base`, else `base`-2, -3, ...: the first name under `kind_dir` where nothing exists.
[[nodiscard]] fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base);

// Moves an existing data folder aside into a new backup and returns where it went; nullopt
// when there was no data folder. Nothing is copied or deleted; the move never replaces.
[[nodiscard]] Result<std::optional<fs::path>> move_data_to_backup(const fs::path& data_dir, const fs::path& backups_root, AppKind kind,
                                                                  const Uuid& id);

}  // namespace velmora
