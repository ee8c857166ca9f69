// Launcher naming, per-kind targets and the two commands.
#include "wrapper/wrapper.h"
#include "app/wrapper_ops.h"

#include <gtest/gtest.h>

#include "model/history.h"
#include "app/app_ctx.h"
#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

TEST(WrapperNames, SafeAndBaseNames) {
  struct Case { const char* name; const char* safe; };
  const Case cases[] = {
      {"Work", "Work"},
      {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"  spaced  ", "  spaced  "},
      {"caf\xc3\xa9 & $x 100%", "caf\xc3\xa9 & $x 100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_name(c.name), c.safe);
  EXPECT_EQ(base_name(AppKind::CodexCli, "Work: main"), "Codex CLI - Work- main");
  EXPECT_EQ(base_name(AppKind::Claude, "x"), "Claude - x");
  // Names that differ only in such characters share one launcher.
  EXPECT_EQ(base_name(AppKind::Codex, "a:b"), base_name(AppKind::Codex, "a/b"));
  EXPECT_EQ(wrapper_description(AppKind::ClaudeCli, "W"), "Velmora \u2014 Claude Code (CLI) (W)");
}

TEST(WrapperPlan, PerKindTargets) {
  const fs::path root = "/w";
  struct Case { AppKind kind; bool script; bool terminal; int style; bool desktop_app; const char* var; const char* home; };
  const Case cases[] = {
      {AppKind::Claude, false, false, 1, true, nullptr, nullptr},
      {AppKind::ClaudeCli, true, true, 1, false, "CLAUDE_CONFIG_DIR", "/d/p/claude-home"},
      {AppKind::Codex, true, false, 7, true, "CODEX_HOME", "/d/p/CodexHome"},
      {AppKind::CodexCli, true, true, 1, false, "CODEX_HOME", "/d/p/codex-home"},
  };
  for (const auto& c : cases) {
    Profile p;
    p.app_kind = c.kind;
    p.name = "N";
    p.data_dir = "/d/p";
    const auto plan = plan_wrapper(p, InstalledApp{c.kind, "/opt/app", std::nullopt}, root);
    const std::string folder = "/w/" + std::string(kind_folder(c.kind));
    EXPECT_EQ(plan.shortcut_path, fs::path(folder) / (base_name(c.kind, "N") + ".desktop"));
    // Console tools start in the home folder (their working folder is their project).
    EXPECT_EQ(plan.shortcut.working_dir, c.terminal ? *platform::home_dir() : fs::path(folder));
    EXPECT_EQ(plan.shortcut.terminal, c.terminal);
    EXPECT_EQ(plan.shortcut.window_style, c.style);
    ASSERT_EQ(plan.script.has_value(), c.script);
    if (!c.script) {
      EXPECT_EQ(plan.shortcut.target, fs::path("/opt/app"));
      EXPECT_EQ(plan.shortcut.args, std::vector<std::string>{"--user-data-dir=/d/p"});
      continue;
    }
    EXPECT_EQ(plan.script_path, fs::path(folder) / (base_name(c.kind, "N") + ".sh"));
    EXPECT_EQ(plan.shortcut.target, fs::path("/bin/sh"));
    EXPECT_EQ(plan.shortcut.args, std::vector<std::string>{plan.script_path.string()});
    EXPECT_EQ(plan.script->desktop_app, c.desktop_app);
    EXPECT_EQ(plan.script->variable, c.var);
    EXPECT_EQ(plan.script->home_path, c.home);
  }
}

TEST(WrapperPlan, ClaudeHopsThroughAScriptWhenAValueCannotGoIntoTheEntry) {
  Profile p;
  p.app_kind = AppKind::Claude;
  p.name = "N";
  p.data_dir = "/d/\xff";
  const auto plan = plan_wrapper(p, InstalledApp{AppKind::Claude, "/opt/app", std::nullopt}, "/w");
  ASSERT_TRUE(plan.script);
  EXPECT_TRUE(plan.script->desktop_app);
  EXPECT_FALSE(plan.script->variable);
  EXPECT_EQ(plan.shortcut.target, fs::path("/bin/sh"));
}

class WrapperCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = make_ctx(env.home(), env.wrappers_root());
    ASSERT_NE(ctx, nullptr);
  }
  std::vector<HistoryEntry> history() { return lock_recovering(ctx->history)->newest_first(); }
  TestEnv env;
  std::unique_ptr<AppCtx> ctx;
};

TEST_F(WrapperCommandTest, GenerateWritesScriptAndEntryAndRecordsThePath) {
  env.install_fake_app("codex");
  const Profile p = add_profile(*ctx, AppKind::CodexCli, "Work: main", (env.root() / "d").string());
  auto path = generate_wrapper(*ctx, p.id);
  ASSERT_TRUE(path) << path.error().message();
  const fs::path folder = env.wrappers_root() / "codex-cli";
  EXPECT_EQ(*path, (folder / "Codex CLI - Work- main.desktop").string());
  const fs::path script = folder / "Codex CLI - Work- main.sh";
  EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_NE(slurp(script).find("CODEX_HOME='" + p.data_dir + "/codex-home'\n"), std::string::npos);
  EXPECT_NE(slurp(*path).find("Terminal=true\n"), std::string::npos);
  EXPECT_EQ(read_json(env.profiles_json())[0]["generatedAppPath"], *path);
  ASSERT_EQ(history().size(), 1U);
  EXPECT_EQ(history()[0].message, "wrapper at " + *path);
  EXPECT_EQ(history()[0].profile_name, "Work: main");

  // Again: both files replaced, not duplicated.
  ASSERT_TRUE(generate_wrapper(*ctx, p.id));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(WrapperCommandTest, RegenerateAllReportsMissingInstallationsPerProfile) {
  env.install_fake_app("claude-desktop");
  const Profile a = add_profile(*ctx, AppKind::Claude, "A", (env.root() / "a").string());
  const Profile b = add_profile(*ctx, AppKind::Codex, "B", (env.root() / "b").string());
  const Profile c = add_profile(*ctx, AppKind::Claude, "C", (env.root() / "c").string());

  auto all = regenerate_all_wrappers(*ctx, std::nullopt);
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(all->succeeded, (std::vector<std::string>{"A", "C"}));
  ASSERT_EQ(all->failed.size(), 1U);
  EXPECT_EQ(all->failed[0],
            "B: could not locate Codex on this system. install the official app, or open it once so macOS LaunchServices indexes it.");
  EXPECT_EQ(history()[0].message, "batch regenerated 2 wrapper(s)");
  EXPECT_FALSE(history()[0].profile_name);
  const json file = read_json(env.profiles_json());
  EXPECT_TRUE(file[0]["generatedAppPath"].is_string());
  EXPECT_TRUE(file[1]["generatedAppPath"].is_null());

  auto only = regenerate_all_wrappers(*ctx, AppKind::Codex);
  ASSERT_TRUE(only);
  EXPECT_TRUE(only->succeeded.empty());
  EXPECT_EQ(only->failed.size(), 1U);
  EXPECT_EQ(regenerate_result_to_json(*only).dump(), R"({"succeeded":[],"failed":[")" + only->failed[0] + R"("]})");
  (void)a;
  (void)b;
  (void)c;
}

}  // namespace
}  // namespace velmora
