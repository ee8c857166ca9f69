#pragma once
#include "lib/lock_recovering.h"
#include "store/history.h"
#include "store/model.h"
#include "store/preferences.h"

namespace velmora {

// Created once at start-up; lives until exit. Lock order: profile_store first, then at
// most one of history / preferences for one short step.
struct AppCtx {
  fs::path preferences_path;
  Guarded<Preferences> preferences;
  Guarded<ProfileStore> profile_store;
  Guarded<HistoryLog> history;

  AppCtx(fs::path prefs_path, Preferences prefs, ProfileStore store)
      : preferences_path(std::move(prefs_path)), preferences(std::move(prefs)), profile_store(std::move(store)) {}
};

[[nodiscard]] Preferences preferences_snapshot(AppCtx& ctx);

}  // namespace velmora
