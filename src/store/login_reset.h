#pragma once
// Resetting a profile's login: its data directory is moved aside into a timestamped
// backup and replaced by an empty one. Nothing is copied or deleted.
#include <chrono>
#include <optional>
#include <string>

#include "store/model.h"

namespace velmora {

struct AppCtx;

struct LoginResetResult {
  Profile profile;
  std::optional<std::string> backup_path;  // null when there was no data to back up
};
// profile, backupPath
[[nodiscard]] json login_reset_result_to_json(const LoginResetResult& r);

// id + "-" + local time as "%Y%m%d-%H%M%S".
[[nodiscard]] std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now);
// `base`, else `base`-2, -3, ...: the first name under `kind_dir` where nothing exists.
[[nodiscard]] fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base);

// The reset_profile_login command. Holds the store lock throughout, including the stop.
[[nodiscard]] Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id);

}  // namespace velmora
