/*
 * Checks how preferences travel between the Preferences struct, its JSON form and the file on
 * disk. Saving is compared byte for byte and then read back. Loading is lenient: a missing,
 * unreadable or invalid file yields the defaults and leaves the disk as it was. Decoding with
 * preferences_from_json is strict instead and returns an error with an exact message. Each test
 * that touches files works in its own TempHome.
 */
#include "model/preferences.h"
#include "store/persistence.h"

#include <gtest/gtest.h>

#include "store/persistence.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using testing::TempHome;
using testing::read_file;
using testing::write_file;

// Both the saved file and the dumped JSON of a default record are compared with this text, so a
// changed default, a new member or another member order must be reflected here. There is no
// newline after the closing brace.
constexpr std::string_view kDefaultsFile =
    "{\n"
    "  \"theme\": \"system\",\n"
    "  \"autoGenerateWrappers\": true,\n"
    "  \"language\": \"zh\",\n"
    "  \"firstRunCompleted\": false,\n"
    "  \"globalShortcutsEnabled\": true,\n"
    "  \"lastLaunchedProfileId\": null,\n"
    "  \"autoPurgeCacheOnStop\": false,\n"
    "  \"startAtLogin\": false\n"
    "}";

TEST(StorePreferences, SavedFileIsByteExact) {
  TempHome t;
  const fs::path file = t.app_root() / "preferences.json";
  ASSERT_TRUE(save_preferences(file, Preferences{}));
  EXPECT_EQ(read_file(file), kDefaultsFile);
  // No temporary file may stay beside the saved one.
  EXPECT_FALSE(fs::exists(t.app_root() / "preferences.json.tmp"));

  // Members left unset here keep their defaults, so autoGenerateWrappers and
  // globalShortcutsEnabled still read true below. This save also has to replace the file written
  // above.
  Preferences p;
  p.theme = Theme::Dark;
  p.language = Language::Ja;
  p.first_run_completed = true;
  p.last_launched_profile_id = "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c";
  p.auto_purge_cache_on_stop = true;
  p.start_at_login = true;
  ASSERT_TRUE(save_preferences(file, p));
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"theme\": \"dark\",\n"
            "  \"autoGenerateWrappers\": true,\n"
            "  \"language\": \"ja\",\n"
            "  \"firstRunCompleted\": true,\n"
            "  \"globalShortcutsEnabled\": true,\n"
            "  \"lastLaunchedProfileId\": \"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\",\n"
            "  \"autoPurgeCacheOnStop\": true,\n"
            "  \"startAtLogin\": true\n"
            "}");
  EXPECT_EQ(load_preferences(file), p);
}

TEST(StorePreferences, LoadFallsBackToDefaultsAndNeverWrites) {
  TempHome t;
  const fs::path file = t.app_root() / "preferences.json";
  // The bytes put on disk and the record that loading must give; {} as the expected value means
  // all defaults.
  struct Case {
    std::string bytes;
    Preferences expected;
  };
  Preferences ja;
  ja.language = Language::Ja;
  const Case cases[] = {
      {R"({"language": "ja"})", ja},
      {R"({"unknown": 1, "language": "ja"})", ja},
      {R"({"theme": "Dark", "language": "ja"})", {}},  // one bad member discards the whole file
      {R"({"language": "fr"})", {}},
      {R"({"firstRunCompleted": "yes"})", {}},
      {R"({"globalShortcutsEnabled": null})", {}},
      {R"({"lastLaunchedProfileId": "not-an-id"})", {}},
      {"[]", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    EXPECT_EQ(load_preferences(file), c.expected) << c.bytes;
    // Loading must not repair or rewrite a file it rejected, so the user's bytes survive.
    EXPECT_EQ(read_file(file), c.bytes);
  }
  // The last case left an empty file behind; removing it tests a missing one, which loading must
  // not create.
  fs::remove(file);
  EXPECT_EQ(load_preferences(file), Preferences{});
  EXPECT_FALSE(fs::exists(file));
  fs::create_directories(file);  // unreadable: a folder in its place
  EXPECT_EQ(load_preferences(file), Preferences{});
}

TEST(StorePreferences, DecodingReasonsAndDefaultsForMissingMembers) {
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

  // Upper-case ids are accepted but stored in lower case.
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
    // Stops the test before error() is called on a result that holds a value.
    ASSERT_FALSE(p) << value.dump();
    EXPECT_EQ(p.error().message(), "serialization error: " + reason);
  }
}

}  // namespace
}  // namespace velmora
