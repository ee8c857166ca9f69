#pragma once
// Starting applications: a profile's isolated instance (through its launcher, else
// directly) and the official installation without a profile.
#include <optional>
#include <string>

#include "catalog/discovery.h"
#include "store/model.h"

namespace velmora {

struct AppCtx;
class ShellPort;

struct LaunchResult {
  InstalledApp info;
  std::optional<std::string> wrapper_path;  // launcher used, or the stored one if already running
  Profile profile;                          // after the launch's updates
  bool already_running = false;
};
[[nodiscard]] json launch_result_to_json(const LaunchResult& r);

inline constexpr std::string_view kWrapperFallbackPrefix = "[velmora] wrapper generation failed, falling back to direct exec: ";

// Starts the profile's application without a launcher: desktop kinds with the
// data-directory switch (codex also with its variable), console tools in a terminal with
// the variable in the child's environment and "Velmora - <name>" as the window title.
[[nodiscard]] Status start_directly(const Profile& profile, const InstalledApp& app);

// The body of launch_profile, also used by restart_profile.
[[nodiscard]] Result<LaunchResult> launch_profile_instance(AppCtx& ctx, ShellPort& shell, const Uuid& id);
[[nodiscard]] Result<LaunchResult> launch_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id);
[[nodiscard]] Result<LaunchResult> restart_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id);
[[nodiscard]] Result<InstalledApp> launch_official(AppCtx& ctx, AppKind kind);

}  // namespace velmora
