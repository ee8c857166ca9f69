/*
 * Checks the history log, which keeps a limited number of entries in memory and hands them out
 * newest first. Entries arrive through record_history on an app context, which stamps the time, or
 * straight through push when a test needs chosen times. The last test turns an entry into the JSON
 * that readers of the history get.
 */
#include "model/history.h"
#include "app/app_ctx.h"

#include <gtest/gtest.h>

#include "app/app_ctx.h"

namespace velmora {
namespace {

// The preferences path does not exist, so these tests depend on no file.
AppCtx make_ctx() { return AppCtx("/nonexistent/preferences.json", Preferences{}, ProfileStore{}); }

// The position in the array is the enum value, so reordering the enum breaks this test.
TEST(StoreHistory, WireNamesInOrder) {
  const std::string_view names[] = {"created",  "renamed",    "colorchanged",     "deleted",        "launched",   "stopped",
                                    "loginreset", "wrappergenerated", "officialopened", "cachepurged", "error"};
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(wire_name(static_cast<HistoryKind>(i)), names[i]);
}

TEST(StoreHistory, KeepsTheNewest200NewestFirst) {
  AppCtx ctx = make_ctx();
  // One more than the capacity of 200, so exactly p1 is dropped.
  for (int i = 1; i <= 201; ++i) record_history(ctx, HistoryKind::Launched, "p" + std::to_string(i), "launched directly");
  std::vector<HistoryEntry> entries = lock_recovering(ctx.history)->newest_first();
  ASSERT_EQ(entries.size(), HISTORY_CAPACITY);
  EXPECT_EQ(entries.front().profile_name, "p201");
  EXPECT_EQ(entries.back().profile_name, "p2");  // the first recording gave way
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i - 1].at, entries[i].at);

  lock_recovering(ctx.history)->clear();
  EXPECT_TRUE(lock_recovering(ctx.history)->newest_first().empty());
}

TEST(StoreHistory, NewestFirstFollowsRecordingOrderNotTimestamps) {
  HistoryLog log;
  // The later date is pushed first; sorting by time would reverse the result.
  log.push({*parse_rfc3339("2030-01-01T00:00:00Z"), HistoryKind::Created, "a", "first"});
  log.push({*parse_rfc3339("2020-01-01T00:00:00Z"), HistoryKind::Created, "b", "second"});
  auto entries = log.newest_first();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].message, "second");
  EXPECT_EQ(entries[1].message, "first");
}

TEST(StoreHistory, EntryJsonShape) {
  AppCtx ctx = make_ctx();
  const Timestamp before = now_utc();
  record_history(ctx, HistoryKind::CachePurged, std::nullopt, "batch purged 2 profile(s), freed 1.0 MB");
  auto entry = lock_recovering(ctx.history)->newest_first().at(0);
  EXPECT_GE(entry.at, before);
  const json j = history_entry_to_json(entry);
  // Comparing the whole text also fixes the key order and the explicit null.
  EXPECT_EQ(j.dump(), "{\"at\":\"" + format_rfc3339(entry.at) +
                          "\",\"kind\":\"cachepurged\",\"profileName\":null,\"message\":\"batch purged 2 profile(s), freed 1.0 MB\"}");
}

}  // namespace
}  // namespace velmora
