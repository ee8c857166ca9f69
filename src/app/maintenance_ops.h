#pragma once
// Data size and cache purges of profiles, and the purge that follows a stop.
#include <chrono>
#include <string>

#include "app/app_ctx.h"
#include "maintenance/maintenance.h"

namespace velmora {

class ShellPort;

// They read the list as it stands (another process may have changed it) and hold the
// store lock only to look the profile up.
[[nodiscard]] Result<DataSize> profile_data_size(AppCtx& ctx, const Uuid& id);
[[nodiscard]] Result<PurgeResult> purge_profile_cache(AppCtx& ctx, const Uuid& id);
[[nodiscard]] Result<BatchPurgeResult> purge_all_caches(AppCtx& ctx);
// Creates a profile's data folder that has gone missing (empty, as a new profile's is).
[[nodiscard]] Status create_data_dir(AppCtx& ctx, const Uuid& id);

inline constexpr std::chrono::milliseconds kAutoPurgeDelay{300};
// Body of the purge that follows a stop; blocks for kAutoPurgeDelay first, so the stop
// command starts it through ShellPort::spawn_background. Records history and sends
// "cache-purged" only when something was freed; every failure is silent.
void auto_purge_after_stop(AppCtx& ctx, ShellPort& shell, std::string name, fs::path data_dir) noexcept;

}  // namespace velmora
