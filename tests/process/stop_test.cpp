// The order in which an instance's processes are ended.
#include "process/stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

// Checks the rank a command line gets and the order that follows from it. The rules are tried in
// turn, so "/x/Contents/MacOS/y Helper" gets 0 from its folder although it also contains "
// Helper".
TEST(KillRank, FirstMatchingRuleWins) {
  struct Case {
    const char* line;
    int rank;
  };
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
  // The ranks are 4, 1, 4, 0 and 1, so pid 4 comes first, then 2 and 5, then 1 and 3, with equal
  // ranks left in input order.
  const std::vector<ProcessRecord> in{
      {1, 0, "a plain"}, {2, 0, "b Helper"}, {3, 0, "c plain"}, {4, 0, "d/Contents/MacOS/"}, {5, 0, "e Helper"}};
  std::vector<std::uint32_t> pids;
  for (const auto& r : ordered_by_kill_rank(in)) pids.push_back(r.pid);
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
}

}  // namespace
}  // namespace velmora
