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
  EXPECT_EQ(preferences_to_json(*empty).dump(2), kDefaultsFile);

  // The page sends the whole record; an omitted member takes its default, not the old value.
  auto partial = preferences_from_json(json{{"theme", "light"}, {"lastLaunchedProfileId", nullptr}});
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->theme, Theme::Light);
  EXPECT_TRUE(partial->global_shortcuts_enabled);
  EXPECT_FALSE(partial->last_launched_profile_id);

  auto upper = preferences_from_json(json{{"lastLaunchedProfileId", "3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C"}});
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->last_launched_profile_id, "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");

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

}  // namespace
}  // namespace velmora
