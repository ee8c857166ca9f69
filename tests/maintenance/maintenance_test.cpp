#include "maintenance/maintenance.h"
#include "app/maintenance_ops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "maintenance/maint_fixture.h"
#include "process/inventory.h"
#include "app/process_cache.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace maint_test;

// ---- format_size ------------------------------------------------------------------

TEST(FormatSize, BoundariesAndRounding) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1024.0 KiB"},  // rounds up inside the KiB range, never switches unit
      {1048576, "1.0 MiB"},
      {13 * MiB, "13.0 MiB"},
      {1073741823, "1024.0 MiB"},
      {1073741824, "1.00 GiB"},
      {3221225472ULL, "3.00 GiB"},
      {1099511627776ULL, "1024.00 GiB"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

// ---- cache names ------------------------------------------------------------------

TEST(CacheNames, AsciiCaseInsensitiveWholeNames) {
  for (const char* name : {"Cache", "cache", "GPUCACHE", "gpucache", "Code Cache", "code cache", "logs", "Logs", "LOGS",
                           "Crashpad", "DawnGraphiteCache", "DawnWebGPUCache", "GrShaderCache", "ShaderCache",
                           "VideoDecodeStats", "blob_storage", "BLOB_STORAGE"}) {
    EXPECT_TRUE(is_cache_dir_name(name)) << name;
  }
  for (const char* name : {"sentry", "Local Storage", "Caches", "Cache ", " Cache", "CodeCache", "log", "", "Cache/x",
                           "C\xC3\xA1" "che"}) {
    EXPECT_FALSE(is_cache_dir_name(name)) << name;
  }
}

// ---- tree_size --------------------------------------------------------------------

TEST(TreeSize, CountsFileLengthsAndNeverFollowsLinks) {
  TempDir tmp;
  const fs::path outside = tmp.path() / "outside";
  make_file(outside / "big", 7 * MiB);
  const fs::path tree = tmp.path() / "tree";
  make_file(tree / "a", 100);
  make_file(tree / "sub/b", 2000);
  make_file(tree / "sub/deeper/c", 30000);
  fs::create_directories(tree / "empty");
  fs::create_symlink(outside / "big", tree / "file-link");
  fs::create_directory_symlink(outside, tree / "sub/dir-link");
  fs::create_symlink(tmp.path() / "nowhere", tree / "dangling");

  EXPECT_EQ(tree_size(tree).value(), 32100u);
  EXPECT_EQ(tree_size(tree / "sub/b").value(), 2000u);  // a file by itself
  EXPECT_EQ(tree_size(tree / "file-link").value(), 0u);  // a link by itself
  EXPECT_EQ(tree_size(tree / "sub/dir-link").value(), 0u);
  EXPECT_EQ(tree_size(tree / "empty").value(), 0u);

  auto missing = tree_size(tmp.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), AppError::Kind::Io);
}

TEST(TreeSize, ManyEntriesAcrossSeveralListingBatches) {
  // Long names make the folder's listing span several read batches.
  TempDir tmp;
  std::uint64_t expected = 0;
  for (int i = 0; i < 1500; ++i) {
    make_file(tmp.path() / "d" / (std::string(120, 'n') + std::to_string(i)), static_cast<std::uint64_t>(i));
    expected += static_cast<std::uint64_t>(i);
  }
  EXPECT_EQ(tree_size(tmp.path() / "d").value(), expected);
  EXPECT_EQ(purge_caches(tmp.path()).value(), 0u);  // "d" is no cache name
  fs::rename(tmp.path() / "d", tmp.path() / "Cache");
  EXPECT_EQ(purge_caches(tmp.path()).value(), expected);
  EXPECT_FALSE(fs::exists(tmp.path() / "Cache"));
}

// ---- measuring and purging a data directory ---------------------------------------

// The example data directory: 10 MiB of caches among 13 MiB.
void make_example(const fs::path& dir) {
  make_file(dir / "Cache/Cache_Data/data_0", 4 * MiB);
  make_file(dir / "Cache/Cache_Data/f_000001", 6 * MiB);
  make_file(dir / "Local Storage/leveldb/000003.log", 1536 * KiB);
  make_file(dir / "Local Storage/leveldb/cache/index", 512 * KiB);  // "cache", but not at the top
  make_file(dir / "sentry/session.json", 1 * MiB);
}

TEST(DataDir, ExampleSizesAndPurgeKeepsEverythingElse) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  make_example(dir);

  DataSize size = measure_data_dir(dir).value();
  EXPECT_EQ(size.total, 13 * MiB);
  EXPECT_EQ(size.purgeable, 10 * MiB);
  EXPECT_EQ(data_size_to_json(size).dump(),
            R"({"total":13631488,"purgeable":10485760,"totalDisplay":"13.0 MiB","purgeableDisplay":"10.0 MiB"})");

  EXPECT_EQ(purge_caches(dir).value(), 10 * MiB);
  EXPECT_FALSE(fs::exists(dir / "Cache"));
  EXPECT_TRUE(fs::exists(dir / "Local Storage/leveldb/cache/index"));
  EXPECT_TRUE(fs::exists(dir / "Local Storage/leveldb/000003.log"));
  EXPECT_TRUE(fs::exists(dir / "sentry/session.json"));
  EXPECT_EQ(measure_data_dir(dir).value().total, 3 * MiB);
  EXPECT_EQ(purge_caches(dir).value(), 0u);  // nothing left to purge
}

TEST(DataDir, EveryCacheNameInAnyCaseAndFilesAsWellAsFolders) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  make_file(dir / "GPUCACHE/data_1", 1000);
  make_file(dir / "code cache/js/index", 200);
  make_file(dir / "LOGS", 30);  // a file with a cache name is purged as a file
  make_file(dir / "blob_storage/x/y/z", 4);
  make_file(dir / "Preferences", 5);
  EXPECT_EQ(measure_data_dir(dir).value().purgeable, 1234u);
  EXPECT_EQ(measure_data_dir(dir).value().total, 1239u);
  EXPECT_EQ(purge_caches(dir).value(), 1234u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Preferences"});
}

TEST(DataDir, LinksAddNothingAndTheirTargetsSurviveThePurge) {
  TempDir tmp;
  const fs::path outside = tmp.path() / "elsewhere";
  make_file(outside / "precious", 5 * MiB);
  const fs::path dir = tmp.path() / "data";
  fs::create_directories(dir);
  fs::create_directory_symlink(outside, dir / "Cache");  // a link named like a cache
  make_file(dir / "GPUCache/real", 10);
  fs::create_directory_symlink(outside, dir / "GPUCache/inner-link");  // a link inside a cache

  DataSize size = measure_data_dir(dir).value();
  EXPECT_EQ(size.total, 10u);
  EXPECT_EQ(size.purgeable, 10u);

  EXPECT_EQ(purge_caches(dir).value(), 10u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Cache")));  // the link itself is gone
  EXPECT_FALSE(fs::exists(dir / "GPUCache"));
  EXPECT_EQ(fs::file_size(outside / "precious"), 5 * MiB);  // what they pointed at is not
}

TEST(DataDir, MissingIsZeroAndUnlistableIsIo) {
  TempDir tmp;
  EXPECT_EQ(measure_data_dir(tmp.path() / "missing").value().total, 0u);
  EXPECT_EQ(purge_caches(tmp.path() / "missing").value(), 0u);

  make_file(tmp.path() / "a-file", 10);
  auto size = measure_data_dir(tmp.path() / "a-file");
  ASSERT_FALSE(size.has_value());
  EXPECT_TRUE(size.error().message().starts_with("io error: ")) << size.error().message();
  EXPECT_FALSE(purge_caches(tmp.path() / "a-file").has_value());
}

TEST(DataDir, EntryThatCannotBeDeletedCompletelyCountsNothing) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  make_file(dir / "Cache/held", 100);
  make_file(dir / "Cache/loose", 20);
  make_file(dir / "GPUCache/x", 3);
  if (!set_immutable(dir / "Cache/held", true)) GTEST_SKIP() << "chattr +i is not available here";
  auto freed = purge_caches(dir);
  set_immutable(dir / "Cache/held", false);
  ASSERT_TRUE(freed.has_value());
  EXPECT_EQ(*freed, 3u);  // only GPUCache went entirely
  EXPECT_TRUE(fs::exists(dir / "Cache/held"));
  EXPECT_FALSE(fs::exists(dir / "GPUCache"));
}

// ---- the commands -----------------------------------------------------------------

class MaintenanceCommands : public ::testing::Test {
 protected:
  TempDir tmp;
  std::unique_ptr<AppCtx> ctx = make_ctx(tmp.path());
  fs::path profiles_root() { return lock_recovering(ctx->profile_store)->roots.profiles_root; }
};

TEST_F(MaintenanceCommands, UnknownIdIsProfileNotFound) {
  const Uuid unknown = new_profile_id();
  EXPECT_EQ(profile_data_size(*ctx, unknown).error().message(), "profile not found");
  EXPECT_EQ(purge_profile_cache(*ctx, unknown).error().message(), "profile not found");
  EXPECT_TRUE(history_of(*ctx).empty());
}

TEST_F(MaintenanceCommands, DataSizeOfAProfile) {
  const fs::path dir = profiles_root() / "claude" / "one";
  make_example(dir);
  Profile p = add_profile(*ctx, "Work", dir);
  DataSize size = profile_data_size(*ctx, p.id).value();
  EXPECT_EQ(size.total, 13 * MiB);
  EXPECT_EQ(size.purgeable, 10 * MiB);
  EXPECT_TRUE(history_of(*ctx).empty());  // measuring records nothing
}

TEST_F(MaintenanceCommands, PurgeRecordsFreedSizeAlsoWhenZero) {
  const fs::path dir = profiles_root() / "claude" / "one";
  make_example(dir);
  Profile full = add_profile(*ctx, "Work", dir);
  Profile gone = add_profile(*ctx, "Gone", profiles_root() / "claude" / "deleted-by-hand");

  PurgeResult r = purge_profile_cache(*ctx, full.id).value();
  EXPECT_EQ(purge_result_to_json(r).dump(), R"({"bytesFreed":10485760,"profileName":"Work"})");
  PurgeResult z = purge_profile_cache(*ctx, gone.id).value();
  EXPECT_EQ(z.bytes_freed, 0u);

  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(history_entry_to_json(h[1]).at("kind"), "cachepurged");
  EXPECT_EQ(h[1].profile_name, "Work");
  EXPECT_EQ(h[1].message, "freed 10.0 MiB");
  EXPECT_EQ(h[0].profile_name, "Gone");
  EXPECT_EQ(h[0].message, "freed 0 B");
}

TEST_F(MaintenanceCommands, RunningProfileIsRefusedAndKeepsItsCaches) {
  const fs::path dir = profiles_root() / "claude" / "busy";
  make_example(dir);
  Profile p = add_profile(*ctx, "Busy one", dir);
  testing::TestEnv env;
  env.start(env.install_fake_app("claude"), {"--user-data-dir=" + dir.string()});
  ASSERT_TRUE(testing::wait_until([&] { return running_data_dirs().contains(dir.string()); }));
  auto r = purge_profile_cache(*ctx, p.id);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Busy one is running. Stop it first to purge its caches.");
  EXPECT_TRUE(fs::exists(dir / "Cache/Cache_Data/data_0"));
  EXPECT_TRUE(history_of(*ctx).empty());

  // The batch lists it instead of failing.
  BatchPurgeResult b = purge_all_caches(*ctx);
  EXPECT_EQ(b.skipped_running, std::vector<std::string>{"Busy one"});
  EXPECT_TRUE(fs::exists(dir / "Cache/Cache_Data/data_0"));
}

TEST_F(MaintenanceCommands, BatchWithNoProfiles) {
  BatchPurgeResult b = purge_all_caches(*ctx);
  EXPECT_EQ(batch_purge_result_to_json(b).dump(), R"({"bytesFreed":0,"purged":[],"skippedRunning":[]})");
  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, std::nullopt);
  EXPECT_EQ(h[0].message, "batch purged 0 profile(s), freed 0 B");
}

TEST_F(MaintenanceCommands, BatchSortsProfilesAndRecordsOneEntry) {
  const fs::path root = profiles_root() / "claude";
  make_example(root / "a");
  make_file(root / "b" / "Preferences", 10);  // nothing purgeable
  make_file(root / "c", 10);                  // a file where a folder should be: listing fails
  make_file(root / "d" / "GPUCache" / "x", 2048);
  add_profile(*ctx, "A", root / "a");
  add_profile(*ctx, "B", root / "b");
  add_profile(*ctx, "C", root / "c", AppKind::Codex);
  add_profile(*ctx, "D", root / "d", AppKind::ClaudeCli);
  add_profile(*ctx, "E", root / "missing");

  BatchPurgeResult b = purge_all_caches(*ctx);
  EXPECT_EQ(b.bytes_freed, 10 * MiB + 2048);
  EXPECT_EQ(b.purged, (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(b.skipped_running, std::vector<std::string>{"C"});
  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, std::nullopt);
  EXPECT_EQ(h[0].message, "batch purged 2 profile(s), freed 10.0 MiB");
}

TEST_F(MaintenanceCommands, AutoPurgeReportsOnlyWhatItFreed) {
  RecordingShell shell;
  const fs::path dir = profiles_root() / "claude" / "one";
  make_file(dir / "Local Storage/x", 100);

  auto started = std::chrono::steady_clock::now();
  auto_purge_after_stop(*ctx, shell, "Work", dir);
  EXPECT_GE(std::chrono::steady_clock::now() - started, kAutoPurgeDelay);  // waited for the processes to let go
  EXPECT_TRUE(history_of(*ctx).empty());
  EXPECT_TRUE(shell.events().empty());

  auto_purge_after_stop(*ctx, shell, "Work", tmp.path() / "missing");
  EXPECT_TRUE(history_of(*ctx).empty());
  EXPECT_TRUE(shell.events().empty());

  make_file(dir / "Cache/data", 1536);
  auto_purge_after_stop(*ctx, shell, "Work", dir);
  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, "Work");
  EXPECT_EQ(h[0].message, "auto-purged 1.5 KiB after stop");
  auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "cache-purged");
  EXPECT_EQ(events[0].second.dump(), "1536");  // a bare number
}

}  // namespace
}  // namespace velmora
