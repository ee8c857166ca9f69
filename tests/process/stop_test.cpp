// Stopping real processes: the fake application with auxiliary children, cooperative or
// ignoring the polite request, and a newcomer that appears between the two passes.
#include "process/stop.h"
#include "app/launch_ops.h"

#include <gtest/gtest.h>

#include <thread>

#include "model/history.h"
#include "app/app_ctx.h"
#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

TEST(KillRank, FirstMatchingRuleWins) {
  struct Case { const char* line; int rank; };
  const Case cases[] = {
      {"/Applications/Claude.app/Contents/MacOS/Claude --user-data-dir=/x", 0},
      {"/Applications/Claude.app/Contents/Frameworks/Claude Helper --type=gpu", 1},
      {"/opt/claude/chrome_crashpad_handler --database=/x", 2},
      {"/Applications/Claude.app/Contents/Resources/app", 3},
      {"/opt/Claude/claude --type=renderer", 4},
      {"/x/Contents/MacOS/y Helper", 0},
      {"/x/Helper", 4},  // the rule needs the space before the word
  };
  for (const auto& c : cases) EXPECT_EQ(kill_rank(c.line), c.rank) << c.line;
}

TEST(KillRank, OrderIsStableWithinARank) {
  const std::vector<ProcessRecord> in{{1, 0, "a plain"}, {2, 0, "b Helper"}, {3, 0, "c plain"}, {4, 0, "d/Contents/MacOS/"}, {5, 0, "e Helper"}};
  std::vector<std::uint32_t> pids;
  for (const auto& r : ordered_by_kill_rank(in)) pids.push_back(r.pid);
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
}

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

TEST_F(StopTest, CommandRecordsHistoryAndStartsThePurgeInTheBackground) {
  auto ctx = make_ctx(env.home(), env.wrappers_root());
  ASSERT_NE(ctx, nullptr);
  LaunchTestShell shell;
  const Profile p = add_profile(*ctx, AppKind::Claude, "Idle", (env.root() / "idle").string());

  auto none = stop_profile(*ctx, shell, p.id);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0U);
  EXPECT_TRUE(shell.background.empty());
  EXPECT_EQ(lock_recovering(ctx->history)->newest_first().at(0).message, "stopped 0 process(es)");

  lock_recovering(ctx->preferences)->auto_purge_cache_on_stop = true;
  auto again = stop_profile(*ctx, shell, p.id);
  ASSERT_TRUE(again);
  // Started even though nothing was stopped, and not run before the command returned.
  EXPECT_EQ(shell.background.size(), 1U);
}

}  // namespace
}  // namespace velmora
