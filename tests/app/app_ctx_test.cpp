// Recording history on the shared context: the log's capacity and the entry's JSON form.
#include "app/app_ctx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Recording touches no file, so these contexts have no store on disk.
TEST(RecordHistory, KeepsTheNewest200NewestFirst) {
  AppCtx ctx("/nonexistent/preferences.json", Preferences{}, ProfileStore{});
  for (int i = 1; i <= 201; ++i) record_history(ctx, HistoryKind::Launched, "p" + std::to_string(i), "launched directly");
  std::vector<HistoryEntry> entries = lock_recovering(ctx.history)->newest_first();
  ASSERT_EQ(entries.size(), HISTORY_CAPACITY);
  EXPECT_EQ(entries.front().profile_name, "p201");
  EXPECT_EQ(entries.back().profile_name, "p2");  // the first recording gave way
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i - 1].at, entries[i].at);

  lock_recovering(ctx.history)->clear();
  EXPECT_TRUE(lock_recovering(ctx.history)->newest_first().empty());
}

TEST(RecordHistory, EntryJsonShape) {
  AppCtx ctx("/nonexistent/preferences.json", Preferences{}, ProfileStore{});
  const Timestamp before = now_utc();
  record_history(ctx, HistoryKind::CachePurged, std::nullopt, "batch purged 2 profile(s), freed 1.0 MB");
  auto entry = lock_recovering(ctx.history)->newest_first().at(0);
  EXPECT_GE(entry.at, before);
  const json j = history_entry_to_json(entry);
  EXPECT_EQ(j.dump(), "{\"at\":\"" + format_rfc3339(entry.at) +
                          "\",\"kind\":\"cachepurged\",\"profileName\":null,\"message\":\"batch purged 2 profile(s), freed 1.0 MB\"}");
}

}  // namespace
}  // namespace velmora
