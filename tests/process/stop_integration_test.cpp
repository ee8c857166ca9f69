// Stopping real processes: the fake application with auxiliary children, cooperative or
// ignoring the polite request, and a newcomer that appears between the two passes.
#include "process/stop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// A child this test started and reaps itself, to read how it ended; ended at scope exit
// if a check failed first.
struct OwnedChild {
  std::uint32_t pid = 0;
  bool reaped = false;
  int wait() {
    reaped = true;
    return platform::reap_child(pid);
  }
  ~OwnedChild() {
    if (pid == 0 || reaped) return;
    platform::terminate_tree(pid);
    (void)platform::reap_child(pid);
  }
};

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = env.install_fake_app("claude-desktop");
    data = (env.root() / "data dir").string();
  }
  std::uint32_t start_instance(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--user-data-dir=" + data};
    args.insert(args.end(), extra.begin(), extra.end());
    auto pid = platform::spawn_child(app, args);
    return pid ? *pid : 0;
  }
  // Parent plus helpers: waits until the whole instance is visible.
  bool wait_for_instance(std::size_t n) {
    return wait_until([&] { return instance_of(data, AppKind::Claude).size() == n; });
  }

  TestEnv env;
  fs::path app;
  std::string data;
};

TEST_F(StopTest, CooperativeInstanceClosesPolitely) {
  OwnedChild parent{start_instance({"--children", "2"})};
  ASSERT_TRUE(wait_for_instance(3));
  EXPECT_EQ(stop_profile_instances(data, AppKind::Claude), 3U);
  EXPECT_TRUE(instance_of(data, AppKind::Claude).empty());
  // SIGTERM, not SIGKILL, ended the parent: the polite pass sufficed.
  EXPECT_EQ(parent.wait(), 128 + 15);
}

TEST_F(StopTest, StubbornInstanceAndANewcomerAreForcedWithTheirDescendants) {
  OwnedChild parent{start_instance({"--ignore-term", "--children", "2"})};
  ASSERT_TRUE(wait_for_instance(3));
  // A newcomer appears during the grace period; the forced pass must find it too.
  OwnedChild newcomer;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    newcomer.pid = start_instance({"--ignore-term", "--children", "1"});
  });
  const auto count = stop_profile_instances(data, AppKind::Claude);
  late.join();
  ASSERT_NE(newcomer.pid, 0U);
  EXPECT_EQ(count, 3U);  // the first match's count, not the forced pass's
  EXPECT_TRUE(instance_of(data, AppKind::Claude).empty());
  EXPECT_EQ(parent.wait(), 128 + 9);
  EXPECT_EQ(newcomer.wait(), 128 + 9);
}

TEST_F(StopTest, CommandLineKindsAndOtherFoldersAreNeverTouched) {
  OwnedChild instance{start_instance()};
  ASSERT_TRUE(wait_for_instance(1));
  EXPECT_EQ(stop_profile_instances(data, AppKind::ClaudeCli), 0U);
  EXPECT_EQ(stop_profile_instances(data, AppKind::Codex), 0U);  // no codex signature
  EXPECT_EQ(stop_profile_instances((env.root() / "elsewhere").string(), AppKind::Claude), 0U);
  EXPECT_TRUE(platform::process_alive(instance.pid));
}

TEST_F(StopTest, AFolderThatHoldsAnotherInstancesFolderStopsNothing) {
  // The official app's folder lies inside the profile's (broad, hand-edited) folder; a
  // process given a file inside it names the folder only as an argument.
  const fs::path broad = env.root() / "config";
  data = (broad / "Claude").string();
  OwnedChild official{start_instance()};
  ASSERT_TRUE(wait_for_instance(1));
  auto reader = platform::spawn_child(app, {"--open", (broad / "doc" / "readme").string()});
  ASSERT_TRUE(reader.has_value());
  OwnedChild other{*reader};
  EXPECT_EQ(stop_profile_instances(broad.string(), AppKind::Claude), 0U);
  EXPECT_EQ(stop_profile_instances((broad / "doc").string(), AppKind::Claude), 0U);
  EXPECT_TRUE(platform::process_alive(official.pid));
  EXPECT_TRUE(platform::process_alive(other.pid));
}

}  // namespace
}  // namespace velmora
