#pragma once
// Commands that describe the installation: shell state, supported apps, metadata and
// diagnostics.
#include "base/app_error.h"
#include "base/json_fwd.h"

namespace velmora {

struct AppCtx;
class ShellPort;

[[nodiscard]] json shell_state_json(AppCtx& ctx);           // ShellState
[[nodiscard]] json supported_apps_json(AppCtx& ctx);        // the four descriptors
[[nodiscard]] Result<json> app_metadata_json(AppCtx& ctx);  // AppMetadata (reloads the list)
[[nodiscard]] Result<json> diagnostics_json(AppCtx& ctx);   // DiagnosticsReport
// GlobalShortcutsStatus: {available: true | false | null}; false is what Settings shows as
// "not available on this desktop".
[[nodiscard]] json global_shortcuts_status_json(const ShellPort& shell);

}  // namespace velmora
