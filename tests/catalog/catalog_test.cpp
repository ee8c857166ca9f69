// The static catalogue, discovery of installed applications and the CLI installation.
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include "catalog/discovery.h"
#include "app/catalog_ops.h"
#include "app/app_ctx.h"
#include "app/startup.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::TestEnv;
using velmora::testing::wait_until;

TEST(Catalogue, DescriptorsInKindOrderWithPathsFromTheStore) {
  const ProfileStore store = resolve_storage_roots("/h", "/h/.config", "/h/.local/share/applications/velmora");
  const json apps = app_descriptors_json(store);
  ASSERT_EQ(apps.size(), 4u);
  const std::vector<std::string> kinds{"claude", "claude-cli", "codex", "codex-cli"};
  const std::vector<std::string> data{"/h/.config/Claude", "/h/.claude", "/h/.config/Codex", "/h/.codex"};
  const std::vector<std::string> names{"Claude Desktop", "Claude Code (CLI)", "Codex", "Codex CLI"};
  const std::vector<std::string> official{"Claude Desktop Official", "Claude Code CLI", "Codex Official", "Codex CLI"};
  for (std::size_t i = 0; i < 4; ++i) {
    const json& d = apps[i];
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "flavor", "displayName", "officialName", "downloadUrl", "installCommand",
                                              "defaultDataDir", "profileRoot", "wrapperRoot", "platformSupport"}));
    EXPECT_EQ(d["kind"], kinds[i]);
    EXPECT_EQ(d["flavor"], i % 2 ? "cli" : "desktop");
    EXPECT_EQ(d["displayName"], names[i]);
    EXPECT_EQ(d["officialName"], official[i]);
    EXPECT_TRUE(d["downloadUrl"].get<std::string>().starts_with("https://"));
    EXPECT_EQ(d["installCommand"].is_null(), i % 2 == 0);
    EXPECT_EQ(d["defaultDataDir"], data[i]);
    EXPECT_EQ(d["profileRoot"], "/h/.config/Velmora/Profiles/" + kinds[i]);
    EXPECT_EQ(d["wrapperRoot"], "/h/.local/share/applications/velmora");
    EXPECT_EQ(d["platformSupport"], apps[0]["platformSupport"]);
  }
  EXPECT_EQ(apps[1]["installCommand"], "npm install -g @anthropic-ai/claude-code");
  EXPECT_EQ(apps[3]["installCommand"], "npm install -g @openai/codex");
  EXPECT_EQ(apps[0]["platformSupport"].dump(),
            R"x({"platform":"linux","supportsWrappers":true,"wrapperLabel":".desktop launcher","supportsBundleDiscovery":true,)x"
            R"x("launchIsolationStrategy":"official executable + --user-data-dir (CODEX_HOME via .sh hop)"})x");
}

TEST(Catalogue, IsolationFacts) {
  EXPECT_EQ(home_path(AppKind::Claude, "/d"), std::nullopt);
  EXPECT_EQ(home_path(AppKind::ClaudeCli, "/d"), fs::path("/d/claude-home"));
  EXPECT_EQ(home_path(AppKind::Codex, "/d"), fs::path("/d/CodexHome"));
  EXPECT_EQ(home_path(AppKind::CodexCli, "/d"), fs::path("/d/codex-home"));
  EXPECT_EQ(facts(AppKind::Claude).isolation_var, std::nullopt);
  EXPECT_EQ(facts(AppKind::ClaudeCli).isolation_var, "CLAUDE_CONFIG_DIR");
  EXPECT_EQ(facts(AppKind::Codex).isolation_var, "CODEX_HOME");
  EXPECT_EQ(facts(AppKind::CodexCli).isolation_var, "CODEX_HOME");
}

class Discovery : public ::testing::Test {
 protected:
  TestEnv env_;
};

TEST_F(Discovery, NothingInstalledFindsNothingAndNamesTheMissingTool) {
  EXPECT_TRUE(list_installed_apps().empty());
  EXPECT_EQ(resolve_installed_app(AppKind::Claude).error().message(),
            "could not locate Claude Desktop on this system. install the official app, or open it once so macOS LaunchServices indexes it.");
  EXPECT_EQ(resolve_installed_app(AppKind::Codex).error().message(),
            "could not locate Codex on this system. install the official app, or open it once so macOS LaunchServices indexes it.");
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
  const Case cases[] = {
      {"echo '  2.0.14 (Claude Code)  '; echo second line", "2.0.14 (Claude Code)"},
      {"printf 'v1\\r\\n'", "v1"},
      {"echo 1.0; exit 3", std::nullopt},  // failing --version: installed, no version
      {"echo", std::nullopt},
      {"printf '\\377ok\\n'", "\xEF\xBF\xBDok"},
      {"kill -9 $$", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = env_.write_script("claude", c.script);
    auto found = locate_installed_app(AppKind::ClaudeCli);
    ASSERT_TRUE(found) << c.script;
    EXPECT_EQ(found->app_path, path.string());
    EXPECT_EQ(found->version, c.version) << c.script;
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
  EXPECT_FALSE(locate_installed_app(AppKind::CodexCli));
  const auto npm_global = env_.home() / ".npm-global" / "bin" / "codex";
  velmora::testing::write_text(npm_global, "#!/bin/sh\necho 0.5.0\n");
  fs::permissions(npm_global, fs::perms::owner_all);
  auto found = locate_installed_app(AppKind::CodexCli);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->app_path, npm_global.string());
  EXPECT_EQ(found->version, "0.5.0");
  // ~/.local/bin is probed first.
  const auto local = env_.home() / ".local" / "bin" / "codex";
  velmora::testing::write_text(local, "#!/bin/sh\necho 0.6.0\n");
  fs::permissions(local, fs::perms::owner_all);
  EXPECT_EQ(locate_installed_app(AppKind::CodexCli)->app_path, local.string());
}

TEST_F(Discovery, DesktopApplicationsFromTheCandidateList) {
  const auto claude = env_.install_fake_app("claude-desktop");
  auto found = locate_installed_app(AppKind::Claude);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->app_path, claude.string());
  EXPECT_EQ(found->version, std::nullopt);  // desktop kinds never report one
  EXPECT_FALSE(locate_installed_app(AppKind::Codex));

  env_.install_fake_app("codex-desktop");
  env_.write_script("codex", "echo 0.9");
  const auto all = list_installed_apps();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, AppKind::Claude);
  EXPECT_EQ(all[1].kind, AppKind::Codex);
  EXPECT_EQ(all[2].kind, AppKind::CodexCli);
}

class InstallCli : public ::testing::Test {
 protected:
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
  ASSERT_TRUE(wait_until([&] { return fs::exists(record); }));
  const json rec = json::parse(velmora::testing::read_text(record));
  ASSERT_EQ(rec["argv"].size(), 7u);
  EXPECT_EQ(rec["argv"][1], "-T");
  EXPECT_EQ(rec["argv"][2], "Velmora");
  EXPECT_EQ(rec["argv"][3], "-e");
  EXPECT_EQ(rec["argv"][4], "/bin/sh");
  EXPECT_EQ(rec["argv"][5], "-c");
  // The terminal runs the install, into the user's own prefix when npm's global folder is
  // not theirs (see NpmInstall for that script run for real).
  const std::string script = rec["argv"][6];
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
  EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace velmora
