// Waiting for processes to end: an exit wakes the wait, a zombie counts as ended, pids
// that name no process are skipped, and a process that lives on runs into the timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/programs.h"
#include "support/test_env.h"

namespace velmora::platform {
namespace {

using std::chrono::milliseconds;

// A shell child of this test, ended and reaped at scope exit whatever happened.
struct Child {
  std::uint32_t pid = 0;
  explicit Child(const std::string& script) {
    auto started = spawn_child("/bin/sh", {"-c", script});
    if (started) pid = *started;
  }
  ~Child() {
    if (pid == 0) return;
    terminate_tree(pid);
    (void)reap_child(pid);
  }
};

TEST(WaitForExit, EndsWhenEveryProcessHasEndedZombiesIncluded) {
  // "exec sleep" so the pid is the sleeping process itself and SIGTERM ends it.
  Child polite("exec sleep 30");
  Child quick("exit 0");  // stays a zombie: nobody reaps it during the wait
  ASSERT_NE(polite.pid, 0U);
  ASSERT_NE(quick.pid, 0U);
  ASSERT_TRUE(process_alive(polite.pid));
  request_close(polite.pid);
  // No such process: a pid above the kernel's maximum, and 0.
  const std::vector<std::uint32_t> pids{polite.pid, quick.pid, 0x7ffffff0U, 0U};
  EXPECT_TRUE(wait_for_exit(pids, milliseconds(10000), milliseconds(100)));
  EXPECT_FALSE(process_alive(polite.pid));
  EXPECT_TRUE(wait_for_exit({}, milliseconds(0), milliseconds(100)));
}

TEST(WaitForExit, AProcessThatLivesOnRunsIntoTheTimeout) {
  Child stubborn("trap '' TERM; sleep 30");
  Child polite("exec sleep 30");
  ASSERT_NE(stubborn.pid, 0U);
  // Its sleep has started, so the trap is in place before the polite request comes.
  ASSERT_TRUE(velmora::testing::wait_until([&] {
    for (const auto& r : list_processes())
      if (r.parent_pid == stubborn.pid) return true;
    return false;
  }));
  request_close(stubborn.pid);
  request_close(polite.pid);
  EXPECT_FALSE(wait_for_exit({stubborn.pid, polite.pid}, milliseconds(300), milliseconds(100)));
  EXPECT_TRUE(process_alive(stubborn.pid));
  EXPECT_FALSE(process_alive(polite.pid));
}

}  // namespace
}  // namespace velmora::platform
