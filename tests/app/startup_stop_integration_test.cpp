// A start-up that has to stop: what it reports, and setting a damaged profile list aside
// so that the program can start empty without losing the file.
#include <gtest/gtest.h>

#include <chrono>

#include "app/startup.h"
#include "base/lock_recovering.h"
#include "platform/files.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;
using namespace std::chrono;

// Tests plant files in a temporary home, then check what the calls return and which bytes stay on
// disk. A failed start_backend() hands over damaged_file, keep_damaged_copy() moves that file
// aside, and a second start succeeds with no profiles. The fixed kNow makes copy names
// predictable: 15:43:12 on 2026-12-15 ends in 20261215-154312.
constexpr sys_seconds kNow = sys_days{2026y / 12 / 15} + 15h + 43min + 12s;

TEST(StartupStop, DamagedListIsReportedWithItsPathThenKeptAsACopyAndTheStartGoesOn) {
  // No bytes, a list cut off before its closing bracket, and valid JSON of the wrong shape: an
  // empty file counts as damaged, not as an empty list.
  for (const std::string bytes : {"", "[{\"id\": 1}", "{\"not\": \"a list\"}"}) {
    // A new home each round, since a copy left under the same kNow would push the next name to
    // "-2".
    TempHome home;
    write_file(home.profiles_json(), bytes);
    const auto stopped = start_backend();
    ASSERT_FALSE(stopped.has_value());
    const StartupStop& stop = stopped.error();
    EXPECT_EQ(stop.message, "failed to initialize Velmora profile store");
    EXPECT_TRUE(stop.description.starts_with("serialization error: ")) << stop.description;
    EXPECT_EQ(stop.damaged_file, home.profiles_json());
    EXPECT_EQ(read_file(home.profiles_json()), bytes);  // reporting touches nothing

    auto copy = keep_damaged_copy(stop.damaged_file, kNow);
    ASSERT_TRUE(copy) << copy.error().message();
    EXPECT_EQ(*copy, home.app_root() / "profiles.json.damaged-20261215-154312");
    EXPECT_EQ(read_file(*copy), bytes);
    EXPECT_FALSE(fs::exists(home.profiles_json()));

    // The list is now missing rather than damaged, which is no reason to stop.
    auto ctx = start_backend();
    ASSERT_TRUE(ctx.has_value()) << ctx.error().description;
    EXPECT_TRUE(lock_recovering((*ctx)->profile_store)->profiles.empty());
  }
}

TEST(StartupStop, CopiesKeptInTheSameSecondNeverReplaceEachOther) {
  TempHome home;
  const fs::path taken = home.app_root() / "profiles.json.damaged-20261215-154312";
  write_file(taken, "first");
  write_file(home.profiles_json(), "second");
  auto copy = keep_damaged_copy(home.profiles_json(), kNow);
  ASSERT_TRUE(copy) << copy.error().message();
  // The plain name is taken, so a counter starting at 2 follows the time.
  EXPECT_EQ(*copy, home.app_root() / "profiles.json.damaged-20261215-154312-2");
  EXPECT_EQ(read_file(taken), "first");
  EXPECT_EQ(read_file(*copy), "second");
}

TEST(StartupStop, AStopThatNoCopyCuresNamesNoFile) {
  TempHome home;
  // The configuration folder cannot be made: a file stands where it should be.
  write_file(home.roaming() / "Velmora", "in the way");
  const auto stopped = start_backend();
  ASSERT_FALSE(stopped.has_value());
  // An empty path tells the caller there is nothing to set aside.
  EXPECT_TRUE(stopped.error().damaged_file.empty());
  EXPECT_EQ(read_file(home.roaming() / "Velmora"), "in the way");
}

}  // namespace
}  // namespace velmora
