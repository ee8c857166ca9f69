#pragma once
// Launching a profile (through its wrapper, else directly), restarting and stopping it,
// and opening the official installation.
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_ctx.h"
#include "model/installed_app.h"

namespace velmora {

class ShellPort;

struct LaunchResult {
  InstalledApp info;
  std::optional<std::string> wrapper_path;  // wrapper used, or the stored one if already running
  Profile profile;                          // after the launch's updates
  bool already_running = false;
};
[[nodiscard]] json launch_result_to_json(const LaunchResult& r);

[[nodiscard]] Result<LaunchResult> launch_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id);
[[nodiscard]] Result<LaunchResult> restart_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id);
[[nodiscard]] Result<InstalledApp> launch_official(AppCtx& ctx, AppKind kind);
// Stops, records "stopped N process(es)", and starts the after-stop purge in the background
// when the preference asks for it.
[[nodiscard]] Result<std::uint32_t> stop_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id);

}  // namespace velmora
