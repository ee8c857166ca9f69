// Where a login backup goes when earlier ones are already there.
#include "store/login_backup.h"

#include <gtest/gtest.h>

#include "support/data_dirs.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::make_file;
using testing::TempHome;

TEST(BackupName, FirstFreeSuffixCountsAnythingPresentAsTaken) {
  TempHome tmp;
  EXPECT_EQ(first_free_backup_path(tmp.root(), "b"), tmp.root() / "b");
  fs::create_directories(tmp.root() / "b");
  EXPECT_EQ(first_free_backup_path(tmp.root(), "b"), tmp.root() / "b-2");
  make_file(tmp.root() / "b-2", 0);
  fs::create_symlink(tmp.root() / "nowhere", tmp.root() / "b-3");  // dangling, still taken
  EXPECT_EQ(first_free_backup_path(tmp.root(), "b"), tmp.root() / "b-4");
}

}  // namespace
}  // namespace velmora
