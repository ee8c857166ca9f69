// Process inventory: the switch extraction and the profile matching as tables, then the
// listing, cache and running checks against real processes (the fake application).
#include "process/inventory.h"
#include "app/process_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

TEST(UserDataDirOf, Table) {
  struct Case {
    std::string line;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"/opt/Claude/claude --user-data-dir=/p/a", "/p/a"},
      {"claude --user-data-dir=\"/p/with space\" --flag", "/p/with space"},
      {"claude --user-data-dir=/p/with space --flag", "/p/with space"},
      {"claude --user-data-dir='/p/single q' --x", "/p/single q"},
      {"claude --user-data-dir=   ", std::nullopt},
      {"claude --user-data-dir=", std::nullopt},
      {"claude --user-data-dir=\"/p/unterminated --x", "/p/unterminated --x"},
      {"claude --user-data-dir=/first --user-data-dir=/second", "/first"},
      {"claude --user-data-dir=  /leading/space", "/leading/space"},
      {"claude --USER-DATA-DIR=/upper", std::nullopt},
      {"claude --user-data-dir=/trailing/space  ", "/trailing/space"},
      {"claude --user-data-dir=/p\t--tab-is-not-a-break", "/p\t--tab-is-not-a-break"},
      {"claude --user-data-dir=\xc2\xa0/nbsp/lead", "/nbsp/lead"},
      {"claude --user-data-dir=\"'/mixed quotes'\"", "/mixed quotes"},
      {"claude --user-data-dir=/p/\"quoted-end\"\"", "/p/\"quoted-end"},
      {"claude --user-data-dir=\"\"", std::nullopt},
      {"claude --user-data-dir=/a--b --c", "/a--b"},
      {"no switch at all", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(user_data_dir_of(c.line), c.value) << c.line;
}

std::vector<std::uint32_t> pids(const std::vector<ProcessRecord>& records) {
  std::vector<std::uint32_t> out;
  for (const auto& r : records) out.push_back(r.pid);
  return out;
}

TEST(MatchProfileProcesses, Table) {
  const std::string dir = "/home/u/.config/Velmora/Profiles/claude/0f8fad5b";
  const std::vector<ProcessRecord> listing = {
      {10, 1, "/opt/Claude/claude --user-data-dir=" + dir},                    // direct
      {11, 10, "/opt/Claude/claude --type=renderer"},                          // child without switch
      {12, 11, "/opt/Claude/claude --type=gpu"},                               // grandchild through an app process
      {13, 10, "/usr/bin/helper --no-signature"},                              // child without the signature
      {14, 13, "/opt/Claude/claude --type=utility"},                           // chain through a foreign process
      {20, 1, "/OPT/CLAUDE/CLAUDE --user-data-dir=" + dir + "-other"},          // prefix match, upper case signature
      {30, 1, "/usr/bin/vim " + dir + "/Preferences"},                         // names the folder, is not the app
      {31, 1, "/usr/bin/du -s " + dir},                                        // likewise
      {40, 1, "/opt/Codex/codex --user-data-dir=" + dir},                      // another application
      {50, 1, "/opt/Claude/claude --user-data-dir=/elsewhere"},                // other profile
  };
  struct Case {
    std::string data_dir;
    AppKind kind;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {dir, AppKind::Claude, {10, 11, 12, 20}},
      {dir, AppKind::ClaudeCli, {}},
      {dir, AppKind::CodexCli, {}},
      {dir, AppKind::Codex, {40}},
      {"/nothing/runs/here", AppKind::Claude, {}},
      {"", AppKind::Claude, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pids(match_profile_processes(listing, c.data_dir, c.kind)), c.expected) << c.data_dir;
}

TEST(MatchProfileProcesses, SignatureOutsideTheProfilePathAndVarAliases) {
  // The kind folder "claude" inside the path does not make a process the application.
  const std::vector<ProcessRecord> listing = {
      {5, 1, "/usr/bin/tail -f /private/var/folders/x/Velmora/Profiles/claude/id/log"},
      {6, 1, "/Applications/Claude.app/Contents/MacOS/Claude --user-data-dir=/var/folders/x/Velmora/Profiles/claude/id"},
      {7, 6, "/Applications/Claude.app/Contents/MacOS/Claude Helper"},
  };
  EXPECT_EQ(pids(match_profile_processes(listing, "/private/var/folders/x/Velmora/Profiles/claude/id", AppKind::Claude)),
            (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(pids(match_profile_processes(listing, "/var/folders/x/Velmora/Profiles/claude/id", AppKind::Claude)),
            (std::vector<std::uint32_t>{6, 7}));
}

TEST(AppSignature, DesktopKindsOnly) {
  EXPECT_EQ(app_signature(AppKind::Claude), "claude");
  EXPECT_EQ(app_signature(AppKind::Codex), "codex");
  EXPECT_EQ(app_signature(AppKind::ClaudeCli), std::nullopt);
  EXPECT_EQ(app_signature(AppKind::CodexCli), std::nullopt);
}

class InventoryProcesses : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path claude_ = env_.install_fake_app("claude");
  std::string data_dir(const std::string& leaf) { return (env_.root() / "Profiles" / "claude" / leaf).string(); }

  static bool listed(std::uint32_t pid) {
    auto all = platform::list_processes();
    return std::any_of(all.begin(), all.end(), [&](const ProcessRecord& r) { return r.pid == pid; });
  }
};

TEST_F(InventoryProcesses, ListingCarriesPidParentAndFullCommandLine) {
  const std::string dir = data_dir("with space");
  const auto pid = env_.start(claude_, {"--user-data-dir=" + dir, "--children", "2"});
  ASSERT_TRUE(wait_until([&] {
    auto all = platform::list_processes();
    return std::count_if(all.begin(), all.end(), [&](const ProcessRecord& r) { return r.parent_pid == pid; }) == 2;
  }));
  auto all = platform::list_processes();
  auto self = std::find_if(all.begin(), all.end(), [&](const ProcessRecord& r) { return r.pid == pid; });
  ASSERT_NE(self, all.end());
  EXPECT_EQ(self->command_line, claude_.string() + " --user-data-dir=" + dir + " --children 2");
  EXPECT_EQ(user_data_dir_of(self->command_line), dir);  // an unquoted value runs to " --"

  // The auxiliary children do not repeat the switch but are matched through their parent.
  const auto matched = match_profile_processes(all, dir, AppKind::Claude);
  EXPECT_EQ(matched.size(), 3u);
  EXPECT_TRUE(std::all_of(matched.begin(), matched.end(), [&](const ProcessRecord& r) { return r.pid == pid || r.parent_pid == pid; }));
  for (const auto& r : all) EXPECT_FALSE(r.command_line.empty());
}

TEST_F(InventoryProcesses, RunningChecksAndInstancesFollowTheProcesses) {
  const std::string dir = data_dir("a");
  Profile p;
  p.app_kind = AppKind::Claude;
  p.data_dir = dir;
  invalidate_process_cache();
  EXPECT_FALSE(is_profile_running(p));

  const auto pid = env_.start(claude_, {"--user-data-dir=" + dir});
  ASSERT_TRUE(wait_until([&] { return listed(pid); }));
  invalidate_process_cache();
  EXPECT_TRUE(is_profile_running(p));
  auto instances = list_running_instances();
  auto mine = std::find_if(instances.begin(), instances.end(), [&](const RunningInstance& r) { return r.pid == pid; });
  ASSERT_NE(mine, instances.end());
  EXPECT_EQ(mine->data_dir, dir);
  EXPECT_EQ(running_instance_to_json(*mine).dump(), "{\"pid\":" + std::to_string(pid) + ",\"dataDir\":" + json(dir).dump() + "}");

  // Exact text equality: a trailing separator or another case is another directory.
  Profile slash = p, upper = p;
  slash.data_dir = dir + "/";
  upper.data_dir = data_dir("A");
  EXPECT_FALSE(is_profile_running(slash));
  EXPECT_FALSE(is_profile_running(upper));

  env_.stop(pid);
  invalidate_process_cache();
  EXPECT_FALSE(is_profile_running(p));
}

TEST_F(InventoryProcesses, CachedListingIsReusedForAQuarterSecondOnly) {
  invalidate_process_cache();
  const auto first = cached_processes();
  const auto pid = env_.start(claude_, {"--user-data-dir=" + data_dir("late")});
  ASSERT_TRUE(wait_until([&] { return listed(pid); }));
  const auto again = cached_processes();
  const auto in = [&](const std::vector<ProcessRecord>& l) {
    return std::any_of(l.begin(), l.end(), [&](const ProcessRecord& r) { return r.pid == pid; });
  };
  // Unless this machine took over 250 ms to start the process, the copy is the old one.
  if (again == first) {
    EXPECT_FALSE(in(again));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  EXPECT_TRUE(in(cached_processes()));
  invalidate_process_cache();
  env_.stop(pid);
  EXPECT_FALSE(in(cached_processes()));
}

}  // namespace
}  // namespace velmora
