#pragma once
// Finding installed applications and installing the command-line tools.
#include <optional>
#include <vector>

#include "base/app_error.h"
#include "model/installed_app.h"

namespace velmora {

[[nodiscard]] std::optional<InstalledApp> locate_installed_app(AppKind kind);
[[nodiscard]] Result<InstalledApp> resolve_installed_app(AppKind kind);  // not-installed errors
[[nodiscard]] std::vector<InstalledApp> list_installed_apps();
// The install command of a CLI kind, started in a terminal window; Message error for the
// desktop kinds.
[[nodiscard]] Result<std::string> start_cli_install(AppKind kind);

}  // namespace velmora
