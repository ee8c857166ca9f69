// The process listing against real processes (the fake application and its children).
#include "process/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

class InventoryProcesses : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path claude_ = env_.install_fake_app("claude");
  std::string data_dir(const std::string& leaf) { return (env_.root() / "Profiles" / "claude" / leaf).string(); }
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

}  // namespace
}  // namespace velmora
