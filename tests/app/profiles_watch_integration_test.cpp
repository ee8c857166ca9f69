// The watch that replaces the page's poll: what list_profiles last answered against the
// list file and the running applications now.
#include "app/profiles_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/process_cache.h"
#include "app/profile_ops.h"
#include "store/profiles_file.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::add_profile;
using testing::make_ctx;
using testing::TestEnv;
using testing::wait_until;

class ProfilesWatch : public ::testing::Test {
 protected:
  TestEnv env_;
  std::unique_ptr<AppCtx> ctx_ = make_ctx(env_);
  fs::path claude_ = env_.install_fake_app("claude");

  // What the watch says once the process listing has caught up (it is reused for 250 ms).
  bool outdated() {
    invalidate_process_cache();
    return listed_profiles_outdated(*ctx_);
  }
  void list() { ASSERT_TRUE(list_profiles(*ctx_)); }
};

TEST_F(ProfilesWatch, AnotherWritersSaveAndAStartedOrEndedAppMakeTheListOutdated) {
  const Profile work = add_profile(*ctx_, AppKind::Claude, "Work", env_.root() / "Profiles" / "claude" / "work");
  // Before the page has listed anything there is nothing to tell it.
  EXPECT_FALSE(outdated());
  list();
  EXPECT_FALSE(outdated());

  // Another process (velmoractl) saves the list: the file's stamp moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    ProfileStore other = env_.store();
    ASSERT_TRUE(reload_profiles(other));
    other.profiles.front().name = "Renamed elsewhere";
    ASSERT_TRUE(save_profiles(std::as_const(other)));
  }
  EXPECT_TRUE(outdated());
  EXPECT_TRUE(outdated());  // until the page lists again
  list();
  EXPECT_FALSE(outdated());

  // Another program's folder is none of the list's business.
  const auto other = env_.start(claude_, {"--user-data-dir=" + (env_.root() / "elsewhere").string()});
  ASSERT_TRUE(wait_until([&] { return running_data_dirs().contains((env_.root() / "elsewhere").string()); }));
  EXPECT_FALSE(outdated());
  env_.stop(other);

  // The profile's application starts, then ends.
  const auto pid = env_.start(claude_, {"--user-data-dir=" + work.data_dir});
  ASSERT_TRUE(wait_until([&] { return outdated(); }));
  list();
  EXPECT_FALSE(outdated());
  env_.stop(pid);
  EXPECT_TRUE(outdated());
  list();
  EXPECT_FALSE(outdated());

  // A save made here (the page's own change) is outdated only until the page lists again,
  // as it does after each of its changes.
  {
    auto store = lock_recovering(ctx_->profile_store);
    store->profiles.front().name = "Renamed here";
    ASSERT_TRUE(save_profiles(*store));
  }
  EXPECT_TRUE(outdated());
  list();
  EXPECT_FALSE(outdated());

  // The list file removed: a change as well.
  fs::remove(env_.store().roots.profiles_config);
  EXPECT_TRUE(outdated());
}

}  // namespace
}  // namespace velmora
