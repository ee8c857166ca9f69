#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "model/path_guard.h"
#include "model/text_path.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

// What is on disk below a kind folder decides: a link or a file on the way refuses, a
// missing step ends the walk. Plain texts are compared as text and others as paths; both
// must answer alike, texts included.
TEST(PathGuardOnDisk, LinksAndFilesBelowAKindFolderRefuseWhicheverWayTheTextIsWritten) {
  testing::TempHome t;
  const fs::path root = t.app_root() / "Profiles";
  fs::create_directories(root / "claude" / "real" / "inner");
  fs::create_directories(t.root() / "elsewhere");
  fs::create_directory_symlink(t.root() / "elsewhere", root / "claude" / "link");
  { std::ofstream(root / "claude" / "file") << "x"; }
  const std::string r = path_text(root);
  struct Case {
    std::string tail;
    std::optional<std::string> refused;  // the step named in the refusal
  };
  const Case cases[] = {
      {"/claude/real", std::nullopt},
      {"/claude/real/inner", std::nullopt},
      {"/claude/real/missing/deeper", std::nullopt},
      {"/claude/gone", std::nullopt},
      {"/claude/link", "' is a link, not a folder"},
      {"/claude/link/below", "' is a link, not a folder"},
      {"/claude/file", "' is not a folder"},
      {"/claude/real/../file", "' is not a folder"},
  };
  for (const auto& c : cases) {
    for (const std::string& dir : {r + c.tail, r + "/." + c.tail}) {
      SCOPED_TRACE(dir);
      const auto checked = deletable_data_dir(dir, root);
      const std::string normal = path_text(lexical_path(dir));
      if (!c.refused) {
        ASSERT_TRUE(checked.has_value()) << checked.error().message();
        EXPECT_EQ(path_text(*checked), normal);
        continue;
      }
      ASSERT_FALSE(checked.has_value());
      const std::string step = c.tail.starts_with("/claude/link") ? r + "/claude/link" : r + "/claude/file";
      EXPECT_EQ(checked.error().message(), "refusing to delete in '" + dir + "': '" + step + *c.refused);
    }
  }
}

}  // namespace
}  // namespace velmora
