// The static catalogue: descriptors for the page and the isolation facts per kind.
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Checks the application descriptors sent to the page and the facts that keep profiles apart. The
// first test resolves a store from fixed paths, so the expected folders can be spelled out, and
// walks the descriptors next to parallel lists in kind order. The second asks home_path and facts
// about each kind directly, with no store.
TEST(Catalogue, DescriptorsInKindOrderWithPathsFromTheStore) {
  const ProfileStore store = resolve_storage_roots("/h", "/h/.config", "/h/.local/share/applications/velmora");
  const json apps = app_descriptors_json(store);
  // Stops on a wrong count, because the loop and the later checks index up to 3.
  ASSERT_EQ(apps.size(), 4u);
  const std::vector<std::string> kinds{"claude", "claude-cli", "codex", "codex-cli"};
  const std::vector<std::string> data{"/h/.config/Claude", "/h/.claude", "/h/.config/Codex", "/h/.codex"};
  const std::vector<std::string> names{"Claude Desktop", "Claude Code (CLI)", "Codex", "Codex CLI"};
  const std::vector<std::string> official{"Claude Desktop Official", "Claude Code CLI", "Codex Official", "Codex CLI"};
  for (std::size_t i = 0; i < 4; ++i) {
    const json& d = apps[i];
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    // The lists are compared in order, so json has to keep keys as they were inserted. Sorted keys
    // would put defaultDataDir first and fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "flavor", "displayName", "officialName", "downloadUrl", "installCommand",
                                              "defaultDataDir", "profileRoot", "wrapperRoot", "platformSupport", "sharedItems"}));
    EXPECT_EQ(d["kind"], kinds[i]);
    // Desktop and command-line kinds alternate, so an odd index is a command-line tool. The
    // installCommand and sharedItems checks below use the same rule.
    EXPECT_EQ(d["flavor"], i % 2 ? "cli" : "desktop");
    EXPECT_EQ(d["displayName"], names[i]);
    EXPECT_EQ(d["officialName"], official[i]);
    EXPECT_TRUE(d["downloadUrl"].get<std::string>().starts_with("https://"));
    // Desktop kinds carry the key with a null value rather than leaving it out, as the key list
    // above requires.
    EXPECT_EQ(d["installCommand"].is_null(), i % 2 == 0);
    EXPECT_EQ(d["defaultDataDir"], data[i]);
    // Each kind has its own profile folder, such as /h/.config/Velmora/Profiles/codex-cli for the
    // last one, while the wrapper folder is common to all four.
    EXPECT_EQ(d["profileRoot"], "/h/.config/Velmora/Profiles/" + kinds[i]);
    EXPECT_EQ(d["wrapperRoot"], "/h/.local/share/applications/velmora");
    EXPECT_EQ(d["platformSupport"], apps[0]["platformSupport"]);
    // What the shared setup may link: the user's own setup, never a login or its state.
    EXPECT_EQ(d["sharedItems"].empty(), i % 2 == 0);
    for (const auto& item : d["sharedItems"]) EXPECT_TRUE(item != ".credentials.json" && item != "auth.json") << item;
  }
  EXPECT_EQ(apps[3]["sharedItems"], json::parse(R"(["AGENTS.md", "config.toml"])"));
  EXPECT_EQ(apps[1]["installCommand"], "npm install -g @anthropic-ai/claude-code");
  EXPECT_EQ(apps[3]["installCommand"], "npm install -g @openai/codex");
  // Comparing the dumped text fixes the key order as well as the values.
  EXPECT_EQ(apps[0]["platformSupport"].dump(),
            R"x({"platform":"linux","supportsWrappers":true,"wrapperLabel":".desktop launcher","supportsBundleDiscovery":true,)x"
            R"x("launchIsolationStrategy":"official executable + --user-data-dir (CODEX_HOME via .sh hop)"})x");
}

TEST(Catalogue, IsolationFacts) {
  // The desktop Claude kind has no separate home folder and, to match, no isolation variable
  // below.
  EXPECT_EQ(home_path(AppKind::Claude, "/d"), std::nullopt);
  EXPECT_EQ(home_path(AppKind::ClaudeCli, "/d"), fs::path("/d/claude-home"));
  // Both Codex kinds use CODEX_HOME, but their folder names differ: CodexHome here, codex-home for
  // the command-line tool. Changing either would stop matching the folder used by existing
  // profiles.
  EXPECT_EQ(home_path(AppKind::Codex, "/d"), fs::path("/d/CodexHome"));
  EXPECT_EQ(home_path(AppKind::CodexCli, "/d"), fs::path("/d/codex-home"));
  EXPECT_EQ(facts(AppKind::Claude).isolation_var, std::nullopt);
  EXPECT_EQ(facts(AppKind::ClaudeCli).isolation_var, "CLAUDE_CONFIG_DIR");
  EXPECT_EQ(facts(AppKind::Codex).isolation_var, "CODEX_HOME");
  EXPECT_EQ(facts(AppKind::CodexCli).isolation_var, "CODEX_HOME");
}

}  // namespace
}  // namespace velmora
