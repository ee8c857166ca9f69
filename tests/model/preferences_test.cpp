// The preferences record's JSON form: defaults, member order and decoding failures.
#include "model/preferences.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "support/preferences_text.h"

#include <string>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

constexpr std::string_view kDefaultsFile = testing::kDefaultPreferencesFile;

TEST(PreferencesJson, DecodingReasonsAndDefaultsForMissingMembers) {
  auto empty = preferences_from_json(json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Preferences{});
  // Comparing the indented text rather than the values pins member order and layout along with the
  // defaults.
  EXPECT_EQ(preferences_to_json(*empty).dump(2), kDefaultsFile);

  // The page sends the whole record; an omitted member takes its default, not the old value.
  auto partial = preferences_from_json(json{{"theme", "light"}, {"lastLaunchedProfileId", nullptr}});
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->theme, Theme::Light);
  EXPECT_TRUE(partial->global_shortcuts_enabled);
  // A null id reads as no id, just like an omitted one.
  EXPECT_FALSE(partial->last_launched_profile_id);

  auto upper = preferences_from_json(json{{"lastLaunchedProfileId", "3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C"}});
  ASSERT_TRUE(upper);
  // The reader turns the id into lower case, whatever case it was sent in.
  EXPECT_EQ(upper->last_launched_profile_id, "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");

  // Names match by exact case, so "Dark" fails although "dark" is valid, and the number 1 is not
  // taken for true. A value that cannot be read fails the whole record instead of falling back to
  // its default.
  const std::pair<json, std::string> errors[] = {
      {json{{"theme", "Dark"}}, "unknown variant `Dark`, expected one of `light`, `dark`, `system`"},
      {json{{"language", "fr"}}, "unknown variant `fr`, expected one of `zh`, `en`, `ja`"},
      {json{{"autoPurgeCacheOnStop", 1}}, "invalid type: integer `1`, expected a boolean"},
      {json{{"lastLaunchedProfileId", "abc"}}, "invalid value: string \"abc\", expected a formatted UUID string"},
      {json::array(), "invalid type: sequence, expected struct Preferences"},
  };
  for (const auto& [value, reason] : errors) {
    auto p = preferences_from_json(value);
    ASSERT_FALSE(p) << value.dump();
    EXPECT_EQ(p.error().message(), "serialization error: " + reason);
  }
}

// The shared items chosen per console kind: kept only once chosen, and never a name that
// is not one of the kind's items (credentials above all).
TEST(PreferencesJson, SharedItemChoice) {
  // "commands" is listed twice, and first, to show what becomes of duplicates and of order.
  auto chosen = preferences_from_json(json{{"sharedItems", {{"claude-cli", {"commands", "CLAUDE.md", "commands"}}}}});
  ASSERT_TRUE(chosen) << chosen.error().message();
  // The lookup names each chosen item once and puts "CLAUDE.md" first, which is not the order they
  // were chosen in.
  EXPECT_EQ(chosen_shared_items(chosen->shared_items, AppKind::ClaudeCli), (std::vector<std::string>{"CLAUDE.md", "commands"}));
  // A kind without an entry gets its default items, even when another kind has made a choice.
  EXPECT_EQ(chosen_shared_items(chosen->shared_items, AppKind::CodexCli), (std::vector<std::string>{"AGENTS.md", "config.toml"}));
  EXPECT_TRUE(chosen_shared_items(chosen->shared_items, AppKind::Claude).empty());
  // The written list drops the second "commands" but keeps the order of choice, unlike the lookup.
  EXPECT_EQ(preferences_to_json(*chosen)["sharedItems"], json::parse(R"({"claude-cli": ["commands", "CLAUDE.md"]})"));
  EXPECT_FALSE(preferences_to_json(Preferences{}).contains("sharedItems"));
  // An empty list is a choice too: it shares nothing, where a missing entry would give "AGENTS.md"
  // and "config.toml".
  auto none = preferences_from_json(json{{"sharedItems", {{"codex-cli", json::array()}}}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(chosen_shared_items(none->shared_items, AppKind::CodexCli).empty());

  // Each value stands for the whole "sharedItems" member. An item is checked against its own kind,
  // so "CLAUDE.md" is refused for Codex CLI though Claude Code accepts it.
  const std::pair<json, std::string> errors[] = {
      {json{{"claude-cli", {".credentials.json"}}}, "\".credentials.json\" is not one of Claude Code (CLI)'s shared items"},
      {json{{"claude-cli", {"../settings.json"}}}, "\"../settings.json\" is not one of Claude Code (CLI)'s shared items"},
      {json{{"codex-cli", {"CLAUDE.md"}}}, "\"CLAUDE.md\" is not one of Codex CLI's shared items"},
      {json{{"claude", {"x"}}}, "Claude Desktop has no shared setup"},
      {json{{"gemini", {"x"}}}, "unknown variant `gemini`"},
      {json{{"claude-cli", "CLAUDE.md"}}, "invalid type: string \"CLAUDE.md\", expected a list of item names"},
      {json::array(), "invalid type: sequence, expected a map of kinds to item lists"},
  };
  for (const auto& [value, reason] : errors) {
    auto p = preferences_from_json(json{{"sharedItems", value}});
    ASSERT_FALSE(p) << value.dump();
    // The reason need only occur somewhere in the message, so the text around it is left open
    // here.
    EXPECT_NE(p.error().message().find(reason), std::string::npos) << p.error().message();
  }
}

}  // namespace
}  // namespace velmora
