// The order in which an instance's processes are ended.
#include "process/stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

// Passes four records of one instance to ordered_by_kill_rank and checks that the crash handler,
// third in the input, comes out first while the others keep their input order, so 1, 2, 3, 4
// becomes 3, 1, 2, 4.
TEST(KillRank, TheCrashReporterGoesFirstTheRestKeepTheirOrder) {
  const std::vector<ProcessRecord> in{{1, 0, "/opt/Claude/claude --user-data-dir=/p"},
                                      {2, 1, "/opt/Claude/claude --type=renderer"},
                                      {3, 1, "/opt/Claude/chrome_crashpad_handler --database=/p/Crashpad"},
                                      {4, 1, "C:\\Users\\u\\AppData\\Local\\AnthropicClaude\\claude.exe --type=gpu-process"}};
  std::vector<std::uint32_t> pids;
  for (const auto& r : ordered_by_kill_rank(in)) pids.push_back(r.pid);
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{3, 1, 2, 4}));
}

}  // namespace
}  // namespace velmora
