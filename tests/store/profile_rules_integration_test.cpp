// Importing an official application's data folder into a profile, on real files.
#include "store/import_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;

TEST(StoreImport, CopiesOnlyWhatBelongsToTheAccount) {
  TempHome t;
  const fs::path src = t.root() / "official";
  const fs::path dst = t.root() / "profile";
  // Each file holds its own relative path as content, so a copy that landed in the wrong place
  // would show. Cache at the top is skipped, but Default/Cache/kept is copied because that name
  // counts only as the first component.
  for (const auto* rel :
       {"Cache/data_0", "GPUCache/index", "Code Cache/js/x", "SingletonLock", "lockfile", "Local Storage/leveldb/000003.log",
        "Service Worker/Database/db", "Service Worker/CacheStorage/a/b", "Default/Cache/kept", "Preferences", "logs/main.log"}) {
    write_file(src / rel, rel);
  }
  fs::create_directories(src / "empty folder");
  fs::create_symlink(src / "Preferences", src / "link-to-file");
  fs::create_symlink(t.root(), src / "link-to-folder");  // followed, this would recurse forever
  ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0);  // reading it would block
  // The destination already exists with an older Preferences, so the copy has to merge into it.
  write_file(dst / "Preferences", "old");

  ASSERT_TRUE(copy_default_data(src, dst));

  std::vector<std::string> copied;
  // The walk lists folders as well as files, so the expected list also proves that the empty
  // folder arrives and that no empty Cache or Service Worker/CacheStorage is left. Neither link
  // nor the pipe may appear.
  for (const auto& e : fs::recursive_directory_iterator(dst)) copied.push_back(e.path().lexically_relative(dst).string());
  // Directory iteration has no fixed order, so the paths are sorted before comparing.
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"Default", "Default/Cache", "Default/Cache/kept", "Local Storage", "Local Storage/leveldb",
                                              "Local Storage/leveldb/000003.log", "Preferences", "Service Worker",
                                              "Service Worker/Database", "Service Worker/Database/db", "empty folder"}));
  EXPECT_EQ(read_file(dst / "Preferences"), "Preferences");  // an existing file is replaced
  EXPECT_EQ(read_file(dst / "Local Storage/leveldb/000003.log"), "Local Storage/leveldb/000003.log");
}

TEST(StoreImport, SourceThatIsNotAFolderFails) {
  TempHome t;
  write_file(t.root() / "file", "x");
  // A regular file as the source must give an Io error, not a successful copy of nothing.
  auto st = copy_default_data(t.root() / "file", t.root() / "out");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::Io);
}

}  // namespace
}  // namespace velmora
