// The import reports its progress: the total measured first (same skip rules as the copy),
// then the bytes as they arrive, also inside a large file, up to the total.
#include "store/import_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::TempHome;
using testing::write_file;

using Report = std::pair<std::uint64_t, std::uint64_t>;

TEST(StoreImportProgress, MeasuresTheTotalFirstAndCountsUpToItThroughLargeFiles) {
  TempHome t;
  const fs::path src = t.root() / "official";
  const std::string big(5 * 1024 * 1024 + 17, 'x');  // several copy chunks
  write_file(src / "Local Storage/leveldb/big.ldb", big);
  write_file(src / "Preferences", std::string(300, 'p'));
  write_file(src / "Cache/skipped", std::string(4096, 'c'));  // skipped: not counted
  write_file(src / "Default/Service Worker/CacheStorage/x", std::string(999, 's'));
  const std::uint64_t expected = big.size() + 300;

  auto measured = import_size(src);
  ASSERT_TRUE(measured);
  EXPECT_EQ(*measured, expected);

  std::vector<Report> reports;
  ASSERT_TRUE(copy_default_data(src, t.root() / "profile", [&](std::uint64_t c, std::uint64_t n) { reports.emplace_back(c, n); }));

  ASSERT_GE(reports.size(), 4u);  // the start, chunks of the large file, the end
  EXPECT_EQ(reports.front(), Report(0, expected));
  EXPECT_EQ(reports.back(), Report(expected, expected));
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i].first, reports[i - 1].first) << i;
    EXPECT_EQ(reports[i].second, expected) << i;
  }
  std::size_t inside_big = 0;
  for (const auto& [copied, total] : reports) inside_big += (copied > 0 && copied < big.size()) ? 1 : 0;
  EXPECT_GE(inside_big, 3u);
  EXPECT_EQ(testing::read_file(t.root() / "profile/Local Storage/leveldb/big.ldb"), big);
}

TEST(StoreImportProgress, EmptySourceReportsZeroOfZeroOnceAndBadSourceFailsBeforeAnyReport) {
  TempHome t;
  fs::create_directories(t.root() / "empty");
  std::vector<Report> reports;
  const auto record = [&](std::uint64_t c, std::uint64_t n) { reports.emplace_back(c, n); };
  ASSERT_TRUE(copy_default_data(t.root() / "empty", t.root() / "out", record));
  EXPECT_EQ(reports, (std::vector<Report>{{0, 0}}));

  reports.clear();
  write_file(t.root() / "file", "x");
  auto st = copy_default_data(t.root() / "file", t.root() / "out2", record);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace velmora
