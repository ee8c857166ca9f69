#pragma once
// Finding installed applications and installing the command-line tools.
#include <optional>
#include <string>

#include "store/model.h"

namespace velmora {

struct AppCtx;

struct InstalledApp {
  AppKind kind;
  std::string app_path;  // also sent as executablePath
  std::optional<std::string> version;
};
[[nodiscard]] json installed_app_to_json(const InstalledApp& a);

[[nodiscard]] std::optional<InstalledApp> locate_installed_app(AppKind kind);
[[nodiscard]] Result<InstalledApp> resolve_installed_app(AppKind kind);  // not-installed errors
[[nodiscard]] std::vector<InstalledApp> list_installed_apps();
[[nodiscard]] Result<std::string> install_cli(AppCtx& ctx, AppKind kind);

}  // namespace velmora
