// Sizes and cache purges of real data folders: links, batches of entries, and entries
// that refuse to go.
#include "maintenance/maintenance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/data_dirs.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// ---- tree_size --------------------------------------------------------------------

TEST(TreeSize, CountsFileLengthsAndNeverFollowsLinks) {
  TempHome tmp;
  const fs::path outside = tmp.root() / "outside";
  // This file is far larger than the whole tree, so following any link to it would show at once in
  // the total.
  make_file(outside / "big", 7 * MiB);
  const fs::path tree = tmp.root() / "tree";
  make_file(tree / "a", 100);
  make_file(tree / "sub/b", 2000);
  make_file(tree / "sub/deeper/c", 30000);
  fs::create_directories(tree / "empty");
  fs::create_symlink(outside / "big", tree / "file-link");
  fs::create_directory_symlink(outside, tree / "sub/dir-link");
  fs::create_symlink(tmp.root() / "nowhere", tree / "dangling");

  // 100 + 2000 + 30000 gives 32100; the empty folder and the three links, one of them dangling,
  // add nothing.
  EXPECT_EQ(tree_size(tree).value(), 32100u);
  EXPECT_EQ(tree_size(tree / "sub/b").value(), 2000u);   // a file by itself
  EXPECT_EQ(tree_size(tree / "file-link").value(), 0u);  // a link by itself
  EXPECT_EQ(tree_size(tree / "sub/dir-link").value(), 0u);
  EXPECT_EQ(tree_size(tree / "empty").value(), 0u);

  // A path that does not exist is an error here, whereas the dangling link inside the tree was
  // simply counted as zero.
  auto missing = tree_size(tmp.root() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), AppError::Kind::Io);
}

TEST(TreeSize, ManyEntriesAcrossSeveralListingBatches) {
  // Long names make the folder's listing span several read batches.
  TempHome tmp;
  // The lengths run from 0 to 1499 and add up to 1124250, so skipping or repeating an entry of
  // non-zero length changes the total.
  std::uint64_t expected = 0;
  for (int i = 0; i < 1500; ++i) {
    make_file(tmp.root() / "d" / (std::string(120, 'n') + std::to_string(i)), static_cast<std::uint64_t>(i));
    expected += static_cast<std::uint64_t>(i);
  }
  EXPECT_EQ(tree_size(tmp.root() / "d").value(), expected);
  EXPECT_EQ(purge_caches(tmp.root()).value(), 0u);  // "d" is no cache name
  // Only the name changes, so the same files that were spared a moment ago are now purged and
  // their full size is reported as freed.
  fs::rename(tmp.root() / "d", tmp.root() / "Cache");
  EXPECT_EQ(purge_caches(tmp.root()).value(), expected);
  EXPECT_FALSE(fs::exists(tmp.root() / "Cache"));
}

// A chain of folders far deeper than the open-file limit and the stack allow for one handle
// and one frame per level (made level by level: its full path is far beyond PATH_MAX).
TEST(TreeSize, AChain20000DeepIsMeasuredAndPurgedWhole) {
  TempHome tmp;
  const fs::path cache = tmp.root() / "data" / "Cache";
  fs::create_directories(cache);
  int fd = ::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 20'000; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0700), 0) << i;
    if (i % 1000 == 0) {  // a file now and then, so every part of the chain is counted
      const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, "12345", 5), 5);
      ::close(file);
    }
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << i;
    fd = next;
  }
  ::close(fd);
  EXPECT_EQ(tree_size(cache).value(), 20u * 5);
  const DataSize size = measure_data_dir(tmp.root() / "data").value();
  EXPECT_EQ(size.purgeable, 20u * 5);
  EXPECT_EQ(purge_caches(tmp.root() / "data").value(), 20u * 5);
  EXPECT_FALSE(fs::exists(cache));
}

// ---- measuring and purging a data directory ---------------------------------------

TEST(DataDir, ExampleSizesAndPurgeKeepsEverythingElse) {
  TempHome tmp;
  const fs::path dir = tmp.root() / "data";
  make_example(dir);

  DataSize size = measure_data_dir(dir).value();
  // 13 MiB is 13631488 bytes and 10 MiB is 10485760, the raw numbers that appear in the JSON next
  // to the display texts.
  EXPECT_EQ(size.total, 13 * MiB);
  EXPECT_EQ(size.purgeable, 10 * MiB);
  EXPECT_EQ(data_size_to_json(size).dump(),
            R"({"total":13631488,"purgeable":10485760,"totalDisplay":"13.0 MiB","purgeableDisplay":"10.0 MiB"})");

  EXPECT_EQ(purge_caches(dir).value(), 10 * MiB);
  EXPECT_FALSE(fs::exists(dir / "Cache"));
  // This folder is called cache too, but it lies deeper in the tree; it must survive because it
  // holds part of the stored data.
  EXPECT_TRUE(fs::exists(dir / "Local Storage/leveldb/cache/index"));
  EXPECT_TRUE(fs::exists(dir / "Local Storage/leveldb/000003.log"));
  EXPECT_TRUE(fs::exists(dir / "sentry/session.json"));
  // 13 MiB less the 10 MiB freed leaves 3 MiB, so the purge removed what the measurement had
  // promised and no more.
  EXPECT_EQ(measure_data_dir(dir).value().total, 3 * MiB);
  EXPECT_EQ(purge_caches(dir).value(), 0u);  // nothing left to purge
}

TEST(DataDir, EveryCacheNameInAnyCaseAndFilesAsWellAsFolders) {
  TempHome tmp;
  const fs::path dir = tmp.root() / "data";
  // The purgeable entries add up to 1000 + 200 + 30 + 4 = 1234; Preferences brings the total to
  // 1239 and must be the only entry left.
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
  TempHome tmp;
  const fs::path outside = tmp.root() / "elsewhere";
  make_file(outside / "precious", 5 * MiB);
  const fs::path dir = tmp.root() / "data";
  fs::create_directories(dir);
  fs::create_directory_symlink(outside, dir / "Cache");  // a link named like a cache
  make_file(dir / "GPUCache/real", 10);
  fs::create_directory_symlink(outside, dir / "GPUCache/inner-link");  // a link inside a cache

  // Only GPUCache/real counts, with its 10 bytes; the 5 MiB behind both links must appear in
  // neither figure.
  DataSize size = measure_data_dir(dir).value();
  EXPECT_EQ(size.total, 10u);
  EXPECT_EQ(size.purgeable, 10u);

  EXPECT_EQ(purge_caches(dir).value(), 10u);
  // symlink_status looks at the link itself. A plain exists would follow it and find the target
  // folder, which is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Cache")));  // the link itself is gone
  EXPECT_FALSE(fs::exists(dir / "GPUCache"));
  EXPECT_EQ(fs::file_size(outside / "precious"), 5 * MiB);  // what they pointed at is not
}

TEST(DataDir, MissingIsZeroAndUnlistableIsIo) {
  TempHome tmp;
  // A data folder that was never created counts as empty, unlike in tree_size, where a missing
  // path is an error.
  EXPECT_EQ(measure_data_dir(tmp.root() / "missing").value().total, 0u);
  EXPECT_EQ(purge_caches(tmp.root() / "missing").value(), 0u);

  // A regular file exists but cannot be listed as a folder, so both calls must report an error and
  // not zero.
  make_file(tmp.root() / "a-file", 10);
  auto size = measure_data_dir(tmp.root() / "a-file");
  ASSERT_FALSE(size.has_value());
  EXPECT_TRUE(size.error().message().starts_with("io error: ")) << size.error().message();
  EXPECT_FALSE(purge_caches(tmp.root() / "a-file").has_value());
}

// A console profile holds none of the common cache folders; what its program rebuilds by
// itself (Codex's codex-home/packages) is what a purge frees, never reached through a link.
TEST(DataDir, RebuiltPathsOfAKindArePurgeableAndLinksAreNotFollowed) {
  TempHome tmp;
  const fs::path dir = tmp.root() / "data";
  make_file(dir / "codex-home/packages/app-server-daemon/releases/bin/codex", 4000);
  make_file(dir / "codex-home/auth.json", 7);
  make_file(dir / "codex-home/sessions/s.jsonl", 9);
  const std::string_view rebuilt[] = {"codex-home/packages"};
  DataSize size = measure_data_dir(dir, rebuilt).value();
  EXPECT_EQ(size.total, 4016u);
  EXPECT_EQ(size.purgeable, 4000u);
  EXPECT_EQ(measure_data_dir(dir).value().purgeable, 0u);  // without the kind's list: nothing
  EXPECT_EQ(purge_caches(dir, rebuilt).value(), 4000u);
  EXPECT_FALSE(fs::exists(dir / "codex-home/packages"));
  EXPECT_TRUE(fs::exists(dir / "codex-home/auth.json"));
  EXPECT_TRUE(fs::exists(dir / "codex-home/sessions/s.jsonl"));
  EXPECT_EQ(purge_caches(dir, rebuilt).value(), 0u);  // nothing left to purge

  // A link in the path (the home or the item itself) leads elsewhere: left alone.
  const fs::path outside = tmp.root() / "outside";
  make_file(outside / "packages/keep", 5);
  fs::remove_all(dir / "codex-home");
  fs::create_symlink(outside, dir / "codex-home");
  EXPECT_EQ(measure_data_dir(dir, rebuilt).value().purgeable, 0u);
  EXPECT_EQ(purge_caches(dir, rebuilt).value(), 0u);
  fs::remove(dir / "codex-home");
  fs::create_directories(dir / "codex-home");
  fs::create_symlink(outside / "packages", dir / "codex-home/packages");
  EXPECT_EQ(purge_caches(dir, rebuilt).value(), 0u);
  EXPECT_TRUE(fs::exists(outside / "packages/keep"));
}

TEST(DataDir, EntryThatCannotBeDeletedCompletelyCountsNothing) {
  TempHome tmp;
  const fs::path dir = tmp.root() / "data";
  make_file(dir / "Cache/held", 100);
  make_file(dir / "Cache/loose", 20);
  make_file(dir / "GPUCache/x", 3);
  // Without the flag the file could be deleted like the others and the test would prove nothing,
  // so it is skipped where the flag cannot be set.
  if (!set_immutable(dir / "Cache/held", true)) GTEST_SKIP() << "chattr +i is not available here";
  auto freed = purge_caches(dir);
  // The flag is cleared before the first check that can end the test, because otherwise the
  // temporary folder could not be removed.
  set_immutable(dir / "Cache/held", false);
  ASSERT_TRUE(freed.has_value());
  // Cache is counted as a whole or not at all: as held stays, the 20 bytes of loose are not
  // reported either, whether or not that file went. Only the 3 bytes of GPUCache remain.
  EXPECT_EQ(*freed, 3u);  // only GPUCache went entirely
  EXPECT_TRUE(fs::exists(dir / "Cache/held"));
  EXPECT_FALSE(fs::exists(dir / "GPUCache"));
}

}  // namespace
}  // namespace velmora
