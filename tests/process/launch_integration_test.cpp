// Starting a profile without its wrapper, against a stand-in terminal and the fake tool.
#include "process/launch.h"

#include <gtest/gtest.h>

#include <string>

#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

TEST(StartDirectly, DirectConsoleStartShowsTheNameLiterallyAndKeepsTheVariableOutOfTheText) {
  TestEnv env;
  const fs::path term = write_stand_in_terminal(env.root() / "term");
  ScopedEnv terminal("TERMINAL", term.string());
  const fs::path exe = env.install_fake_app("codex");
  const fs::path rec = env.root() / "cli.rec";
  ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
  ScopedEnv oneshot("VELMORA_FAKE_ONESHOT", "1");
  Profile p;
  p.app_kind = AppKind::CodexCli;
  p.name = "it's \"my\" & `that` $HOME %PATH%";
  p.data_dir = (env.root() / "data $x").string();
  ASSERT_TRUE(start_directly(p, InstalledApp{AppKind::CodexCli, exe.string(), std::nullopt}));

  const Record t = read_record(env.root() / "term" / "term.out");
  // Stops here if arguments are missing, since args[5] is read below.
  ASSERT_GE(t.args.size(), 6U);
  EXPECT_EQ(t.args[1], "Velmora - " + p.name);
  EXPECT_EQ(t.args[2], "-e");
  EXPECT_EQ(t.args[5].find(p.name), std::string::npos);
  EXPECT_EQ(t.args[5].find(p.data_dir), std::string::npos);
  EXPECT_EQ(t.env_value("CODEX_HOME"), p.data_dir + "/codex-home");
  const json started = wait_record(rec);
  EXPECT_EQ(started["env"]["CODEX_HOME"], p.data_dir + "/codex-home");
}

}  // namespace
}  // namespace velmora
