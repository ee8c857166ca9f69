#pragma once
// Start-up steps 1-8, shared by the desktop program and velmoractl.
#include <memory>
#include <string>

#include "app/app_ctx.h"

namespace velmora {

// Runs steps 1-8; on a fatal stop writes "<message>: <error>" to stderr and exits 101.
[[nodiscard]] std::unique_ptr<AppCtx> start_backend_or_exit();
[[noreturn]] void fatal_stop(const std::string& message, const std::string& description);

}  // namespace velmora
