#pragma once
// The purge that may follow a stop; defined with the cache purge in src/maintenance.
#include <filesystem>
#include <string>

namespace velmora {

struct AppCtx;
class ShellPort;

// Waits briefly, purges the caches of the stopped profile and reports what it freed.
void auto_purge_after_stop(AppCtx& ctx, ShellPort& shell, std::string name, std::filesystem::path data_dir) noexcept;

}  // namespace velmora
