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

// The reset_profile_login command. Holds the store lock throughout, including the stop.
[[nodiscard]] Result<LoginResetResult> reset_profile_login(AppCtx& ctx, const Uuid& id);

}  // namespace velmora
