// Installing a command-line tool: a terminal running the install command, and the history.
#include "app/catalog_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app_ctx.h"
#include "app/startup.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

class InstallCli : public ::testing::Test {
 protected:
  // Declared before ctx_, so the test environment exists before the backend starts and outlives
  // it.
  TestEnv env_;
  std::unique_ptr<AppCtx> ctx_ = start_backend_or_exit();

  std::vector<HistoryEntry> history() { return lock_recovering(ctx_->history)->newest_first(); }
};

TEST_F(InstallCli, OpensATerminalRunningTheInstallCommandAndRecordsIt) {
  const auto terminal = env_.install_fake_app("xterm");
  const auto record = env_.root() / "terminal.json";
  platform::set_env_var("TERMINAL", terminal.string());
  platform::set_env_var("VELMORA_FAKE_RECORD", record.string());
  platform::set_env_var("VELMORA_FAKE_ONESHOT", "1");

  auto started = install_cli(*ctx_, AppKind::ClaudeCli);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(*started, "npm install -g @anthropic-ai/claude-code");
  // The terminal is a process of its own, so its record may appear only after install_cli has
  // returned.
  ASSERT_TRUE(wait_until([&] { return fs::exists(record); }));
  const json rec = json::parse(velmora::testing::read_file(record));
  // Stops the test here on a shorter list, because the script is read from index 6.
  ASSERT_EQ(rec["argv"].size(), 7u);
  EXPECT_EQ(rec["argv"][1], "-T");
  EXPECT_EQ(rec["argv"][2], "Velmora");
  EXPECT_EQ(rec["argv"][3], "-e");
  EXPECT_EQ(rec["argv"][4], "/bin/sh");
  EXPECT_EQ(rec["argv"][5], "-c");
  // The terminal runs the install, into the user's own prefix when npm's global folder is
  // not theirs (see NpmInstall for that script run for real).
  const std::string script = rec["argv"][6];
  // The script quotes the package name, while the returned text and the history show it unquoted.
  EXPECT_NE(script.find("    npm install -g '@anthropic-ai/claude-code'\n"), std::string::npos) << script;
  EXPECT_NE(script.find("npm install -g --prefix \"$HOME/.local\" '@anthropic-ai/claude-code'\n"), std::string::npos) << script;

  const auto h = history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].kind, HistoryKind::OfficialOpened);
  EXPECT_EQ(h[0].profile_name, std::nullopt);
  EXPECT_EQ(h[0].message, "started install: npm install -g @anthropic-ai/claude-code");
}

TEST_F(InstallCli, DesktopKindsAndAMissingTerminalFailWithoutHistory) {
  EXPECT_EQ(install_cli(*ctx_, AppKind::Codex).error().message(), "Codex has no install command");
  // No terminal anywhere on PATH.
  platform::set_env_var("PATH", env_.bin().string());
  auto r = install_cli(*ctx_, AppKind::CodexCli);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "io error: no terminal emulator found (set $TERMINAL)");
  // Covers both refusals above: the kind without an install command and the missing terminal.
  EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace velmora
