#pragma once
// Resetting a profile's login: its data directory is moved aside into a timestamped
// backup and replaced by an empty one. Nothing is copied or deleted.
#include <optional>
#include <string>

#include "app/app_ctx.h"

namespace velmora {

struct LoginResetResult {
  Profile profile;
  std::optional<std::string> backup_path;  // null when there was no data to back up
};
// profile, backupPath
[[nodiscard]] json login_reset_result_to_json(const LoginResetResult& r);

// The data folder of `profile` as a login reset or restore may move it: the checked
// folder (never a broad one), and not a link, whose move would carry only the link into
// the backups where no listing shows it.
[[nodiscard]] Result<fs::path> movable_data_dir(const Profile& profile, const fs::path& home);
// The reset_profile_login command. Holds the store lock throughout, including the stop.
[[nodiscard]] Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id);

}  // namespace velmora
