#pragma once
// Installing a command-line tool from the page.
#include <string>

#include "app/app_ctx.h"

namespace velmora {

// Starts the kind's install command in a terminal window and records it.
[[nodiscard]] Result<std::string> install_cli(AppCtx& ctx, AppKind kind);

}  // namespace velmora
