#pragma once
// The back-end's state that every operation shares (the list, the preferences, the history;
// caches such as app/process_cache keep their own), and the small steps taken on it.
#include <atomic>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/lock_recovering.h"
#include "model/history.h"
#include "model/preferences.h"
#include "model/storage.h"

namespace velmora {

// What list_profiles last answered: the list file's stamp and the profiles' data folders
// that were running. The
// shell's watch compares the present with it (app/profiles_watch.h).
struct ListedState {
  bool known = false;
  std::optional<platform::FileStamp> list_stamp;
  std::unordered_set<std::string> running;
};

// Created once at start-up; lives until exit. Lock order: a data file's lock (bounded wait,
// see app/profile_edit.h) before any mutex; then profile_store, then at most one of
// history / preferences for one short step.
struct AppCtx {
  fs::path preferences_path;
  Guarded<Preferences> preferences;
  Guarded<ProfileStore> profile_store;
  Guarded<HistoryLog> history;
  // preferences.json as last read or written here; only touched under the preferences lock.
  std::optional<platform::FileStamp> preferences_stamp;
  // The preferences as last sent to the page (get_preferences, update_preferences): a save
  // from the page changes only the keys it changed against this copy. Preferences lock.
  std::optional<Preferences> preferences_sent;
  // Taken after profile_store is released, alone.
  Guarded<ListedState> listed;
  // Set by cancel_import; the running import stops at its next file or chunk.
  std::atomic<bool> import_cancel{false};

  AppCtx(fs::path prefs_path, Preferences prefs, ProfileStore store)
      : preferences_path(std::move(prefs_path)), preferences(std::move(prefs)), profile_store(std::move(store)) {}
};

[[nodiscard]] Preferences preferences_snapshot(AppCtx& ctx);
// Takes the history lock itself; never fails.
void record_history(AppCtx& ctx, HistoryKind kind, std::optional<std::string> profile_name, std::string message, std::string event = {},
                    std::vector<std::string> parts = {});

}  // namespace velmora
