#pragma once
// Commands that describe the installation: shell state, supported apps, metadata and
// diagnostics.
#include "base/app_error.h"
#include "base/json.h"

namespace velmora {

struct AppCtx;

[[nodiscard]] json shell_state_json(AppCtx& ctx);           // ShellState
[[nodiscard]] json supported_apps_json(AppCtx& ctx);        // the four descriptors
[[nodiscard]] Result<json> app_metadata_json(AppCtx& ctx);  // AppMetadata (reloads the list)
[[nodiscard]] Result<json> diagnostics_json(AppCtx& ctx);   // DiagnosticsReport

}  // namespace velmora
