#pragma once
// Writing wrappers for one profile or for all of them.
#include <optional>
#include <string>

#include "app/app_ctx.h"
#include "wrapper/wrapper.h"

namespace velmora {

// Resolves the installation, writes the wrapper and records it on the profile.
[[nodiscard]] Result<std::string> generate_wrapper(AppCtx& ctx, const Uuid& id);
// No kind: every kind. Only store errors fail the command.
[[nodiscard]] Result<RegenerateResult> regenerate_all_wrappers(AppCtx& ctx, std::optional<AppKind> kind);

}  // namespace velmora
