#pragma once
// The back-end's shared state on a temporary home, and the small steps tests take on it.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_ctx.h"
#include "model/history.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"
#include "support/temp_home.h"

namespace velmora::testing {

// A context on the store of `home`, as the start-up builds it: roots created, list loaded.
// Throws when the store cannot be set up, which fails the test that asked for it.
inline std::unique_ptr<AppCtx> make_ctx(const TempHome& home) {
  ProfileStore store = home.store();
  if (auto ready = initialize_store(store); !ready) throw std::runtime_error("store setup failed: " + ready.error().message());
  const fs::path prefs = store.roots.app_support_root / "preferences.json";
  return std::make_unique<AppCtx>(prefs, Preferences{}, std::move(store));
}

// Appends a profile to the store and saves the list; `data_dir` is taken as given (not created).
inline Profile add_profile(AppCtx& ctx, AppKind kind, const std::string& name, const fs::path& data_dir) {
  Profile p;
  p.id = new_profile_id().value();
  p.app_kind = kind;
  p.name = name;
  p.color = ProfileColor::Blue;
  p.data_dir = data_dir.string();
  p.created_at = now_utc();
  auto store = lock_recovering(ctx.profile_store);
  store->profiles.push_back(p);
  EXPECT_TRUE(save_profiles(*store).has_value());
  return p;
}

inline std::vector<HistoryEntry> history_of(AppCtx& ctx) { return lock_recovering(ctx.history)->newest_first(); }

}  // namespace velmora::testing
