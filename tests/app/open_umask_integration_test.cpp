// Folders that hold scripts other programs run (the wrappers, ~/.local/bin, the autostart
// folder), created by velmoractl under `umask 000`: never writable by other users.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/test_env.h"

namespace velmora {
namespace {

using testing::TestEnv;

class OpenUmask : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ::umask(0); }
  void TearDown() override { ::umask(saved_); }
  mode_t saved_ = 022;
};

TEST_F(OpenUmask, ScriptFoldersAreWritableByTheirOwnerOnly) {
  TestEnv env;
  env.write_script("claude", "exit 0\n");
  auto r = env.ctl("create_profile", json{{"args", {{"appKind", "claude-cli"}, {"name", "Work"}, {"color", "blue"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json id = r.value()["id"];
  json prefs = env.ctl("get_preferences").value();
  prefs["startAtLogin"] = true;
  prefs["profileCommandsEnabled"] = true;
  ASSERT_EQ(env.ctl("update_preferences", json{{"preferences", prefs}}).exit_code, 0);
  r = env.ctl("generate_wrapper", json{{"id", id}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const fs::path leaves[] = {env.wrappers_root() / "claude-cli", env.home() / ".local" / "bin", env.roaming() / "autostart"};
  for (const fs::path& leaf : leaves) {
    ASSERT_TRUE(fs::is_directory(leaf)) << leaf;
    // The folder and every ancestor made for it, up to the home folder.
    for (fs::path p = leaf; p != env.home(); p = p.parent_path()) {
      const auto mode = fs::status(p).permissions();
      EXPECT_EQ(mode & (fs::perms::group_write | fs::perms::others_write), fs::perms::none)
          << p << " " << std::oct << static_cast<unsigned>(mode);
    }
  }
}

}  // namespace
}  // namespace velmora
