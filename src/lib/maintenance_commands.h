#pragma once
// Handlers of the maintenance commands: profile_data_size, purge_profile_cache and
// purge_all_caches (pooled) and reset_profile_login (inline).
#include "lib/commands.h"

namespace velmora {

[[nodiscard]] Result<json> profile_data_size_cmd(CommandCall& c);
[[nodiscard]] Result<json> purge_profile_cache_cmd(CommandCall& c);
[[nodiscard]] Result<json> purge_all_caches_cmd(CommandCall& c);
[[nodiscard]] Result<json> reset_profile_login_cmd(CommandCall& c);

}  // namespace velmora
