// The shared process listing against real processes: running checks, instances, and how
// long a listing is reused.
#include "app/process_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

// Every test gets its own TestEnv, and claude_ has to be declared after env_ because its
// initialiser installs the fake app through it.
class ProcessCache : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path claude_ = env_.install_fake_app("claude");
  std::string data_dir(const std::string& leaf) { return (env_.root() / "Profiles" / "claude" / leaf).string(); }

  // Asks the platform directly instead of cached_processes(), so waiting for a process to appear
  // does not depend on the age of the cached copy under test.
  static bool listed(std::uint32_t pid) {
    auto all = platform::list_processes();
    return std::any_of(all.begin(), all.end(), [&](const ProcessRecord& r) { return r.pid == pid; });
  }
};

TEST_F(ProcessCache, RunningChecksAndInstancesFollowTheProcesses) {
  const std::string dir = data_dir("a");
  Profile p;
  p.app_kind = AppKind::Claude;
  p.data_dir = dir;
  // A listing younger than a quarter of a second would be reused, so the cache is dropped before
  // each check that follows a start or a stop.
  invalidate_process_cache();
  EXPECT_FALSE(is_profile_running(p));

  const auto pid = env_.start(claude_, {"--user-data-dir=" + dir});
  ASSERT_TRUE(wait_until([&] { return listed(pid); }));
  invalidate_process_cache();
  EXPECT_TRUE(is_profile_running(p));
  auto instances = list_running_instances();
  auto mine = std::find_if(instances.begin(), instances.end(), [&](const RunningInstance& r) { return r.pid == pid; });
  // Must be an ASSERT, because the lines below dereference mine.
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

TEST_F(ProcessCache, CachedListingIsReusedForAQuarterSecondOnly) {
  invalidate_process_cache();
  // Fills the cache before the process starts, so this copy cannot contain pid.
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
  // Sleeping 260 ms goes just past the 250 ms limit, so the next call has to list again even
  // without an invalidation.
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  EXPECT_TRUE(in(cached_processes()));
  // Nothing reads the cache between this line and the stop, so the next call has to take a new
  // listing, which no longer holds pid.
  invalidate_process_cache();
  env_.stop(pid);
  EXPECT_FALSE(in(cached_processes()));
}

}  // namespace
}  // namespace velmora
