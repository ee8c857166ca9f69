// Discovery of installed applications on a controlled PATH and home.
#include "catalog/discovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;

// Runs the search for installed applications inside a TestEnv, whose home and command folder start
// with none of them. Tests add scripts or fake applications, then look them up:
// locate_installed_app gives an empty result when nothing is found, resolve_installed_app gives an
// error with advice, and list_installed_apps gathers what exists. The environment is a member, so
// each test gets a fresh one.
class Discovery : public ::testing::Test {
 protected:
  TestEnv env_;
};

TEST_F(Discovery, NothingInstalledFindsNothingAndNamesTheMissingTool) {
  EXPECT_TRUE(list_installed_apps().empty());
  // A desktop kind is reported by its display name, a command-line kind by its command and the npm
  // line that installs it.
  EXPECT_EQ(resolve_installed_app(AppKind::Claude).error().message(),
            "could not locate Claude Desktop on this system. install the official app.");
  EXPECT_EQ(resolve_installed_app(AppKind::Codex).error().message(), "could not locate Codex on this system. install the official app.");
  EXPECT_EQ(resolve_installed_app(AppKind::ClaudeCli).error().message(),
            "could not find the `claude` command on PATH. install it with: npm install -g @anthropic-ai/claude-code");
  EXPECT_EQ(resolve_installed_app(AppKind::CodexCli).error().message(),
            "could not find the `codex` command on PATH. install it with: npm install -g @openai/codex");
}

TEST_F(Discovery, CommandLineToolsOnPathWithTheirVersionLine) {
  struct Case {
    std::string script;
    std::optional<std::string> version;
  };
  // The version is the first output line, trimmed of spaces and the carriage return. Empty output
  // gives none, and neither does a script that exits with 3 or kills itself, even if it printed
  // something first. The octal \377 is the byte FF, which is shown as U+FFFD.
  const Case cases[] = {
      {"echo '  2.0.14 (Claude Code)  '; echo second line", "2.0.14 (Claude Code)"},
      {"printf 'v1\\r\\n'", "v1"},
      {"echo 1.0; exit 3", std::nullopt},  // failing --version: installed, no version
      {"echo", std::nullopt},
      {"printf '\\377ok\\n'", "\xEF\xBF\xBDok"},
      {"kill -9 $$", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each round writes the same command name, so a version remembered from the round before would
    // fail the next case.
    const auto path = env_.write_script("claude", c.script);
    auto found = locate_installed_app(AppKind::ClaudeCli);
    ASSERT_TRUE(found) << c.script;
    EXPECT_EQ(found->app_path, path.string());
    EXPECT_EQ(found->version, c.version) << c.script;
    // The dumped text also fixes the key order and shows a missing version as null. For a
    // command-line tool both paths are the script itself.
    EXPECT_EQ(installed_app_to_json(*found).dump(), json({{"kind", "claude-cli"},
                                                          {"appPath", path.string()},
                                                          {"executablePath", path.string()},
                                                          {"version", c.version ? json(*c.version) : json(nullptr)}})
                                                        .dump());
  }
}

TEST_F(Discovery, FallbackProbeWhenPathHasNothing) {
  // A folder named like the tool on PATH is not the tool.
  fs::create_directories(env_.bin() / "codex");
  // The folder must be passed over, and no fallback location holds the tool yet.
  EXPECT_FALSE(locate_installed_app(AppKind::CodexCli));
  const auto npm_global = env_.home() / ".npm-global" / "bin" / "codex";
  velmora::testing::write_file(npm_global, "#!/bin/sh\necho 0.5.0\n");
  // The file needs its execute permission, as the version can only come from running it.
  fs::permissions(npm_global, fs::perms::owner_all);
  auto found = locate_installed_app(AppKind::CodexCli);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->app_path, npm_global.string());
  EXPECT_EQ(found->version, "0.5.0");
  // ~/.local/bin is probed first.
  const auto local = env_.home() / ".local" / "bin" / "codex";
  velmora::testing::write_file(local, "#!/bin/sh\necho 0.6.0\n");
  fs::permissions(local, fs::perms::owner_all);
  // The .npm-global copy is still there, so this shows the order of the probes and not just a
  // second hit.
  EXPECT_EQ(locate_installed_app(AppKind::CodexCli)->app_path, local.string());
}

TEST_F(Discovery, DesktopApplicationsFromTheCandidateList) {
  const auto claude = env_.install_fake_app("claude-desktop");
  auto found = locate_installed_app(AppKind::Claude);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->app_path, claude.string());
  EXPECT_EQ(found->version, std::nullopt);  // desktop kinds never report one
  // Finding one desktop application must not make the other appear.
  EXPECT_FALSE(locate_installed_app(AppKind::Codex));

  env_.install_fake_app("codex-desktop");
  env_.write_script("codex", "echo 0.9");
  // Three of the four kinds are present. The list keeps kind order and skips claude-cli, and
  // codex-desktop and codex are found as separate kinds.
  const auto all = list_installed_apps();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, AppKind::Claude);
  EXPECT_EQ(all[1].kind, AppKind::Codex);
  EXPECT_EQ(all[2].kind, AppKind::CodexCli);
}

}  // namespace
}  // namespace velmora
