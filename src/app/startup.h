#pragma once
// Start-up steps 1-8 (docs/architecture.md, "Start-up order"), shared by the desktop
// program and velmoractl.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_ctx.h"

namespace velmora {

// Runs steps 1-8; on a fatal stop writes "<message>: <error>" to stderr and exits 101.
[[nodiscard]] std::unique_ptr<AppCtx> start_backend_or_exit();
[[noreturn]] void fatal_stop(const std::string& message, const std::string& description);

// Why the start-up has to stop. `damaged_file` is the profile list when it exists but
// cannot be read as one (empty otherwise): setting it aside lets the program start.
struct StartupStop {
  std::string message;
  std::string description;
  std::filesystem::path damaged_file;
};
// Steps 1-8; a fatal stop comes back as the error instead of ending the process.
[[nodiscard]] Expected<std::unique_ptr<AppCtx>, StartupStop> start_backend();
// Renames a damaged file beside itself as "<name>.damaged-YYYYMMDD-HHMMSS" (UTC time
// `now`, "-2", "-3"... when taken), under the file's lock; never deletes or replaces
// anything. The new path.
[[nodiscard]] Result<std::filesystem::path> keep_damaged_copy(const std::filesystem::path& file, std::chrono::system_clock::time_point now);
// preferences.json, or the defaults when there is none; a file that cannot be used is kept
// beside itself (keep_damaged_copy) with a "[velmora] " line, so no save overwrites it.
[[nodiscard]] Preferences load_preferences_keeping_damaged(const std::filesystem::path& file);

}  // namespace velmora
