// The history log: wire names of the kinds and the order entries come back in.
#include "model/history.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

namespace velmora {
namespace {

TEST(History, WireNamesInOrder) {
  // The position in this array is the numeric value of the kind, since the loop casts the index.
  // Reordering the enumerators breaks the test, and a kind added at the end is checked only once
  // its name is added here.
  const std::string_view names[] = {"created",    "renamed",          "colorchanged",   "deleted",     "launched", "stopped",
                                    "loginreset", "wrappergenerated", "officialopened", "cachepurged", "error"};
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(wire_name(static_cast<HistoryKind>(i)), names[i]);
}

TEST(History, NewestFirstFollowsRecordingOrderNotTimestamps) {
  HistoryLog log;
  // The entry recorded first carries the later time, 2030 against 2020. Sorting by timestamp would
  // put "first" on top, so only recording order satisfies the expectations below.
  log.push({*parse_rfc3339("2030-01-01T00:00:00Z"), HistoryKind::Created, "a", "first"});
  log.push({*parse_rfc3339("2020-01-01T00:00:00Z"), HistoryKind::Created, "b", "second"});
  auto entries = log.newest_first();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].message, "second");
  EXPECT_EQ(entries[1].message, "first");
}

}  // namespace
}  // namespace velmora
