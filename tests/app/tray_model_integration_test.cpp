// The tray menu built from the store: profiles.json is read again for every menu.
#include "app/tray_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_ctx.h"
#include "store/profiles_file.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"
#include "support/profile_fixtures.h"
#include "support/tray_menu_reading.h"

namespace velmora {
namespace {

using testing::make_ctx;
using testing::TempHome;

using T = TrayMenuItem::Type;

using testing::id_n;

using testing::recent_names;

// Checks that build_tray_menu takes the recent names from the profile file at each call and falls
// back to the list in memory when that file does not parse. Each test fills the context's store
// under its lock, changes the file by another route, then compares the names in the next menu.
class TrayMenuFromStore : public ::testing::Test {
 protected:
  static Profile profile(int n, const std::string& name) {
    Profile p;
    p.id = id_n(n);
    p.name = name;
    p.data_dir = "/tmp/x" + std::to_string(n);
    return p;
  }

  TempHome home_;
};

TEST_F(TrayMenuFromStore, RereadsTheFileSoARenameShowsAtOnce) {
  auto ctx = make_ctx(home_);
  {
    auto store = lock_recovering(ctx->profile_store);
    store->profiles = {profile(1, "Work")};
    ASSERT_TRUE(save_profiles(*store));
  }
  EXPECT_EQ(recent_names(build_tray_menu(*ctx)), std::vector<std::string>{"Claude \u00B7 Work"});

  // Another writer (a second copy of the program) renames the profile in the file.
  ProfileStore other = home_.store();
  // Same id, new name. The context's own store still says "Work", so the new text can have come
  // from the file alone.
  other.profiles = {profile(1, "Personal")};
  ASSERT_TRUE(save_profiles(other));
  EXPECT_EQ(recent_names(build_tray_menu(*ctx)), std::vector<std::string>{"Claude \u00B7 Personal"});
}

TEST_F(TrayMenuFromStore, UnreadableFileKeepsTheListInMemory) {
  auto ctx = make_ctx(home_);
  fs::path file;
  {
    auto store = lock_recovering(ctx->profile_store);
    // This profile is not saved, so "Kept" exists in memory alone and finding it in the menu
    // proves the fallback.
    store->profiles = {profile(1, "Kept")};
    file = store->roots.profiles_config;
  }
  std::ofstream(file) << "{ not json";
  EXPECT_EQ(recent_names(build_tray_menu(*ctx)), std::vector<std::string>{"Claude \u00B7 Kept"});
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{ not json") << "building the menu must not rewrite the file";
}

}  // namespace
}  // namespace velmora
