#include "app/startup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/env.h"
#include "store/persistence.h"

namespace velmora {

void fatal_stop(const std::string& message, const std::string& description) {
  std::fprintf(stderr, "%s: %s\n", message.c_str(), description.c_str());
  std::fflush(stderr);
  std::exit(101);
}

std::unique_ptr<AppCtx> start_backend_or_exit() {
  const fs::path home = platform::home_dir().value_or(fs::path("/"));
  const fs::path roaming = platform::roaming_dir().value_or(home / "AppData" / "Roaming");

  // The former product's data moves into place before the roots are derived, so the
  // moved list is the one loaded below.
  migrate_legacy_data(home, roaming, platform::legacy_wrappers_dir(home));

  ProfileStore store = resolve_storage_roots(home, roaming, platform::wrappers_root(home));
  if (auto st = initialize_store(store); !st) fatal_stop("failed to initialize Velmora profile store", st.error().message());

  fs::path prefs_path = store.roots.app_support_root / "preferences.json";
  Preferences prefs = load_preferences(prefs_path);
  return std::make_unique<AppCtx>(std::move(prefs_path), std::move(prefs), std::move(store));
}

}  // namespace velmora
