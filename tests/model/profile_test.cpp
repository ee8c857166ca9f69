// The profile record: its JSON form both ways, name clashes and path text.
#include "model/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/text_path.h"
#include "support/profile_fixtures.h"

namespace velmora {
namespace {

using testing::full_profile;

TEST(ProfileJson, WritesEightMembersInFileOrder) {
  auto p = profile_from_json(full_profile());
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(profile_to_json(*p), full_profile());
  EXPECT_EQ(profile_to_json(*p).dump(), full_profile().dump());  // same member order

  // Clearing both optional members and setting the running flag reaches the branches the full
  // record does not.
  p->running = true;
  p->wrapper_path.reset();
  p->last_launched_at.reset();
  const json with_running = profile_to_json(*p, true);
  std::vector<std::string> keys;
  // Items come in the order they were written, so the list also pins that the two live members
  // follow the eight stored ones.
  for (const auto& item : with_running.items()) keys.push_back(item.key());
  // A console kind's row also says which variable overrides its login (none: null).
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "appKind", "name", "color", "dataDir", "generatedAppPath", "createdAt", "lastLaunchedAt",
                                            "isRunning", "loginOverride"}));
  // An unset path or launch time is written as null, not left out, so the stored record keeps its
  // eight members.
  EXPECT_TRUE(with_running["generatedAppPath"].is_null());
  EXPECT_TRUE(with_running["lastLaunchedAt"].is_null());
  EXPECT_EQ(with_running["isRunning"], true);
  EXPECT_TRUE(with_running["loginOverride"].is_null());
  p->login_override = "OPENAI_API_KEY";
  EXPECT_EQ(profile_to_json(*p, true)["loginOverride"], "OPENAI_API_KEY");
  EXPECT_FALSE(profile_to_json(*p).contains("isRunning"));
  EXPECT_FALSE(profile_to_json(*p).contains("loginOverride"));  // never stored
  // The override is still set at this point; the desktop kind alone keeps it out of the row.
  p->app_kind = AppKind::Codex;
  EXPECT_FALSE(profile_to_json(*p, true).contains("loginOverride"));
}

// The start folder is written only when set, after sharedSetup; a list without it reads as
// before, and a null reads as none.
TEST(ProfileJson, StartFolderRoundTrip) {
  auto p = profile_from_json(full_profile());
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->start_folder);
  EXPECT_FALSE(profile_to_json(*p).contains("startFolder"));
  // The shared setup flag is switched on as well so that the order of the two optional members
  // shows at the end of the key list.
  p->shared_setup = true;
  p->start_folder = "/home/u/src/acme";
  const json written = profile_to_json(*p);
  std::vector<std::string> keys;
  for (const auto& item : written.items()) keys.push_back(item.key());
  EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"sharedSetup", "startFolder"}));
  auto back = profile_from_json(written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->start_folder, "/home/u/src/acme");
  EXPECT_EQ(profile_to_json(*back), written);

  json j = full_profile();
  j["startFolder"] = nullptr;
  EXPECT_FALSE(profile_from_json(j)->start_folder);
  // A value of the wrong type is an error, unlike null: the number is neither turned into text nor
  // ignored.
  j["startFolder"] = 5;
  auto bad = profile_from_json(j);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "serialization error: invalid type: integer `5`, expected a string");
}

TEST(ProfileJson, ReaderDefaultsAliasesAndIgnoredKeys) {
  json j = full_profile();
  // The longer desktop names are accepted on reading only; the writer gives back the short ones,
  // "claude" and "codex".
  j["appKind"] = "claude-desktop";
  j["extra"] = {1, 2};
  j["isRunning"] = true;  // never read back
  auto p = profile_from_json(j);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->app_kind, AppKind::Claude);
  EXPECT_FALSE(p->running);
  EXPECT_EQ(profile_to_json(*p)["appKind"], "claude");

  j["appKind"] = "codex-desktop";
  EXPECT_EQ(profile_to_json(*profile_from_json(j))["appKind"], "codex");

  // A record without a kind reads as Claude, and the two members that may be null may also be
  // missing.
  j.erase("appKind");
  j.erase("generatedAppPath");
  j.erase("lastLaunchedAt");
  p = profile_from_json(j);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->app_kind, AppKind::Claude);
  EXPECT_FALSE(p->wrapper_path);
  EXPECT_FALSE(p->last_launched_at);

  // Times are written in UTC: 10:41:05 at an offset of +01:00 becomes 09:41:05Z.
  j["createdAt"] = "2025-03-07T10:41:05+01:00";
  EXPECT_EQ(profile_to_json(*profile_from_json(j))["createdAt"], "2025-03-07T09:41:05Z");
}

TEST(ProfileJson, ReaderErrorsNameTheProblem) {
  // These five have no default. One is removed at a time from a full record, so the error can only
  // be about that one.
  for (std::string key : {"id", "name", "color", "dataDir", "createdAt"}) {
    json j = full_profile();
    j.erase(key);
    auto p = profile_from_json(j);
    ASSERT_FALSE(p) << key;
    EXPECT_EQ(p.error().message(), "serialization error: missing field `" + key + "`");
  }
  // Each case replaces one member of a full record. The length 11 in the zero-byte case counts the
  // ten characters of "/p/claude/" and the zero byte, which a plain literal would lose. The
  // messages show control characters escaped, so that they stay readable.
  const std::pair<std::pair<std::string, json>, std::string> cases[] = {
      {{"color", "Gray"}, "unknown variant `Gray`, expected one of `orange`, `blue`, `green`, `purple`, `gray`"},
      {{"appKind", "gemini"}, "unknown variant `gemini`"},
      {{"id", "abc"}, "invalid value: string \"abc\", expected a formatted UUID string"},
      {{"name", 5}, "invalid type: integer `5`, expected a string"},
      {{"name", nullptr}, "invalid type: null, expected a string"},
      {{"dataDir", json::array()}, "invalid type: sequence, expected a string"},
      {{"generatedAppPath", true}, "invalid type: boolean `true`, expected a string"},
      {{"dataDir", std::string("/p/claude/\0", 11)}, "invalid value: string \"/p/claude/\\0\", expected a path without control characters"},
      {{"generatedAppPath", "/a\tb.desktop"}, "invalid value: string \"/a\\tb.desktop\", expected a path without control characters"},
      {{"dataDir", "/a\x7f"}, "invalid value: string \"/a\\u{7f}\", expected a path without control characters"},
      {{"createdAt", "yesterday"}, "invalid value: string \"yesterday\", expected an RFC 3339 date and time string"},
      {{"lastLaunchedAt", 1.5}, "invalid type: floating point `1.5`"},
  };
  for (const auto& [member, reason] : cases) {
    json j = full_profile();
    j[member.first] = member.second;
    auto p = profile_from_json(j);
    ASSERT_FALSE(p) << member.first;
    EXPECT_EQ(p.error().kind(), AppError::Kind::Serialization);
    // Only the start is compared, because some reasons in the table, such as the one for "gemini",
    // give just the beginning of the message.
    EXPECT_TRUE(p.error().message().starts_with("serialization error: " + reason)) << p.error().message();
  }
  EXPECT_EQ(profile_from_json(json::array()).error().message(), "serialization error: invalid type: sequence, expected struct Profile");
}

// The writer appends members in place; its bytes must be those of the object built key by
// key, for every optional member and for text the writer escapes.
TEST(ProfileJson, WrittenBytesMatchTheObjectBuiltKeyByKey) {
  // This is the reference for the order and the conditions: the wrapper path and launch time are
  // null when unset, the shared setup and start folder are left out, and the login override
  // appears only for console kinds in a row with live state.
  auto key_by_key = [](const Profile& p, bool with_running) {
    json j = json::object();
    j["id"] = to_string(p.id);
    j["appKind"] = wire_name(p.app_kind);
    j["name"] = p.name;
    j["color"] = wire_name(p.color);
    j["dataDir"] = p.data_dir;
    j["generatedAppPath"] = p.wrapper_path ? json(*p.wrapper_path) : json(nullptr);
    j["createdAt"] = format_rfc3339(p.created_at);
    j["lastLaunchedAt"] = p.last_launched_at ? json(format_rfc3339(*p.last_launched_at)) : json(nullptr);
    if (p.shared_setup) j["sharedSetup"] = true;
    if (p.start_folder) j["startFolder"] = *p.start_folder;
    if (with_running) {
      j["isRunning"] = p.running;
      if (is_cli(p.app_kind)) j["loginOverride"] = p.login_override ? json(*p.login_override) : json(nullptr);
    }
    return j;
  };
  Profile plain = *profile_from_json(full_profile());
  // This record fills every optional member and mixes quotes, a backslash, control characters and
  // text of two to four UTF-8 bytes per character, so that escaping is compared as well as order.
  Profile every = plain;
  every.app_kind = AppKind::CodexCli;
  every.name = "Caf\u00e9 \"q\" \\ \x01\x1f\x7f \u0085 \u2028 \U0001F600";
  every.data_dir = "/h/d\u00e9\t";
  every.wrapper_path = "/h/w \u00fc.desktop";
  every.last_launched_at = every.created_at;
  every.shared_setup = true;
  every.start_folder = "/w/\u6587\u5b57";
  every.running = true;
  every.login_override = "OPENAI_API_KEY";
  // A console kind without an override must still write the member, as null, and a stopped profile
  // must write false.
  Profile cli_without_override = every;
  cli_without_override.login_override.reset();
  cli_without_override.running = false;
  for (const Profile& p : {plain, every, cli_without_override}) {
    for (bool with_running : {false, true}) {
      const json written = profile_to_json(p, with_running);
      const json expected = key_by_key(p, with_running);
      EXPECT_EQ(written.dump(), expected.dump()) << p.name;
      EXPECT_EQ(written.dump(2), expected.dump(2)) << p.name;
      // This mode replaces invalid UTF-8 instead of throwing. The texts here are valid, so it must
      // change nothing.
      EXPECT_EQ(written.dump(-1, ' ', false, json::error_handler_t::replace),
                expected.dump(-1, ' ', false, json::error_handler_t::replace));
    }
  }
}

TEST(ProfileNames, ClashFoldsAsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool clash;
  };
  // In ASCII, upper and lower case differ by 0x20, but so do "@" (0x40) and "`" (0x60), "[" and
  // "{", and the second bytes of É and é. Folding by that bit alone would report false clashes, so
  // only A to Z may fold. A trailing space makes names differ, and two empty names clash.
  const Case cases[] = {
      {"Work", "work", true},
      {"WORK", "work", true},
      {"Work", "Work ", false},
      {"Work", "Wörk", false},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},  // É vs é: not folded
      {"a-1_[", "A-1_[", true},
      {"@", "`", false},
      {"[", "{", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(names_clash(c.a, c.b), c.clash) << c.a << " / " << c.b;
}

TEST(PathText, TextIsLossyUtf8) {
  EXPECT_EQ(path_text("/home/u/Caf\xC3\xA9"), "/home/u/Caf\xC3\xA9");
  // The byte 0xFF never occurs in UTF-8, so it becomes U+FFFD, the three bytes EF BF BD, while the
  // text on both sides is kept.
  EXPECT_EQ(path_text("/home/u/bad\xFFname"), "/home/u/bad\xEF\xBF\xBDname");
  EXPECT_EQ(path_text("/x/\xE2\x82"), "/x/\xEF\xBF\xBD");  // truncated sequence: one replacement
}

}  // namespace
}  // namespace velmora
