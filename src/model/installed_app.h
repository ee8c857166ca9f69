#pragma once
// An application found on this system.
#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "model/kinds.h"

namespace velmora {

struct InstalledApp {
  AppKind kind;
  std::string app_path;  // also sent as executablePath
  std::optional<std::string> version;
};
// kind, appPath, executablePath, version
[[nodiscard]] json installed_app_to_json(const InstalledApp& a);

}  // namespace velmora
