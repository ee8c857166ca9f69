// Start-up through the real program entry (velmoractl), on a throw-away home.
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "model/storage.h"
#include "model/text_path.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TestEnv;
using testing::write_file;

// Start of stderr when the program stops with exit code 101 before running a command. It is a
// string_view, so each use wraps it in std::string before appending the expected error with +.
constexpr std::string_view kFatal = "failed to initialize Velmora profile store: ";

TEST(Startup, FirstStartCreatesRootsAndWritesNothingElse) {
  TestEnv env;
  // LC_ALL outranks LC_MESSAGES and LANG, so the expected "zh" does not depend on the locale of
  // the machine running the tests.
  const ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
  auto r = env.ctl("get_preferences");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole object is compared, so adding a preference key or changing a default means updating
  // this text too.
  EXPECT_EQ(r.value(), json::parse(R"({"theme": "system", "autoGenerateWrappers": true, "language": "zh",
      "firstRunCompleted": false, "globalShortcutsEnabled": true, "lastLaunchedProfileId": null, "autoPurgeCacheOnStop": false,
      "profileCommandsEnabled": false, "startAtLogin": false})"));
  for (const auto& root : {env.app_root(), env.app_root() / "Profiles", env.app_root() / "Profile Backups", env.wrappers_root()}) {
    EXPECT_TRUE(fs::is_directory(root)) << root;
  }
  EXPECT_FALSE(fs::exists(env.profiles_json()));
  EXPECT_FALSE(fs::exists(env.app_root() / "preferences.json"));
  // A missing profiles.json reads as an empty list, unlike a zero-byte one, which is a fatal stop
  // in DamagedProfileListIsAFatalStopThatTouchesNothing.
  EXPECT_EQ(env.ctl("list_profiles").value(), json::array());
}

// Until the user has chosen a language, the system's: LC_ALL, then LC_MESSAGES, then LANG,
// the first that is set and not empty. A stored choice always wins, and nothing is written.
TEST(Startup, FirstStartSpeaksTheSystemLanguageUntilAChoiceIsStored) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    std::optional<std::string> file;  // preferences.json, when there is one
    std::string want;
  };
  // The empty LC_ALL in the fifth row is passed over, so LC_MESSAGES decides and gives "ja". In
  // the last row "Dark" is not an accepted theme (the accepted spelling is "dark"), which rejects
  // the whole file: its "zh" is lost with it and the system's "ja" applies.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "en_US.UTF-8", std::nullopt, "en"},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", std::nullopt, "ja"},
      {std::nullopt, std::nullopt, "de_DE.UTF-8", std::nullopt, "en"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en"},
      {"", "ja_JP.UTF-8", "en_US.UTF-8", std::nullopt, "ja"},
      {"zh_CN.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", std::nullopt, "zh"},
      {std::nullopt, std::nullopt, "en_US.UTF-8", R"({"theme": "dark"})", "en"},
      {std::nullopt, std::nullopt, "en_US.UTF-8", R"({"language": "zh"})", "zh"},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", R"({"theme": "Dark", "language": "zh"})", "ja"},
  };
  for (const auto& c : cases) {
    TestEnv env;
    // All three variables are set in every round, so none leaks in from the machine or the
    // previous case. Being declared after env, they are put back before env is torn down.
    const ScopedEnv all("LC_ALL", c.lc_all), messages("LC_MESSAGES", c.lc_messages), lang("LANG", c.lang);
    if (c.file) {
      fs::create_directories(env.app_root());
      write_file(env.app_root() / "preferences.json", *c.file);
    }
    auto r = env.ctl("get_preferences");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.value().at("language"), c.want) << c.lang.value_or("-") << " " << c.file.value_or("-");
    if (!c.file) {
      EXPECT_FALSE(fs::exists(env.app_root() / "preferences.json"));
    }
  }
}

// A list that cannot be read must not be mistaken for an empty one, since the next save would then
// overwrite the user's profiles. Each case expects the error alone on stderr, nothing on stdout
// and the file byte for byte as it was.
TEST(Startup, DamagedProfileListIsAFatalStopThatTouchesNothing) {
  struct Case {
    std::string bytes;
    std::string error_start;
  };
  // The last case is 600,000 bytes of brackets. Its first 128 open the 128 permitted levels, so
  // the 129th, at byte 129, is refused without reading the rest.
  const Case cases[] = {
      {"", "serialization error: "},  // a zero-byte file is not an empty list
      {"[{\"id\": 1}", "serialization error: "},
      {"[{\"id\": \"3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c\"}]", "serialization error: missing field `name`"},
      {std::string(300'000, '[') + std::string(300'000, ']'),
       "serialization error: parse error at byte 129: nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    TestEnv env;
    write_file(env.profiles_json(), c.bytes);
    auto r = env.ctl("list_profiles");
    // Cut to 80 characters so that a failure does not print the 600,000-byte case.
    EXPECT_EQ(r.exit_code, 101) << c.bytes.substr(0, 80);
    EXPECT_TRUE(r.err.starts_with(std::string(kFatal) + c.error_start)) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(env.profiles_json()), c.bytes);
    // A leftover temporary file would mean that a save had been started.
    EXPECT_FALSE(fs::exists(env.app_root() / "profiles.json.tmp"));
    EXPECT_FALSE(fs::exists(env.app_root() / "preferences.json"));
  }
}

// The system calls stop at a NUL while the guards read the whole text, so a data folder
// "Profiles/claude/\0" passed the wipe's guard and erased every Claude profile's data, and
// "<home>/\0" made each start strip the home folder's modes. Such a list is refused.
TEST(Startup, APathWithAControlCharacterIsRefusedBeforeAnythingActsOnIt) {
  const std::string id = "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c";
  struct Case {
    const char* member;
    bool under_home;   // else under the kind folder
    std::string tail;  // appended to that folder's text
    const char* shown;
  };
  // The tails holding a NUL need the explicit length: built from a plain literal, the string would
  // end before the NUL and the case would test an ordinary path. "/Work.desktop" is 13 characters,
  // and the NUL makes 14.
  const Case cases[] = {
      {"dataDir", false, std::string("/\0", 2), "\\0"},
      {"dataDir", true, std::string("/\0", 2), "\\0"},
      {"dataDir", false, "/x\ny", "\\n"},
      {"dataDir", false, "/\x1b[2J", "\\u{1b}"},
      {"generatedAppPath", true, std::string("/Work.desktop\0", 14), "\\0"},
  };
  for (const auto& c : cases) {
    TestEnv env;
    const fs::path kind_folder = env.app_root() / "Profiles" / "claude";
    // A different profile's data in the same kind folder. A wipe that resolved the damaged path to
    // the kind folder itself would take this file along.
    write_file(kind_folder / "0f8fad5b-d9cb-469f-a165-70867728950e" / "credentials.json", "another profile's login");
    // Mode 0750, so that a start which tightened the home folder to its owner would visibly drop
    // the group bits checked below.
    fs::permissions(env.home(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    json profile = {{"id", id},
                    {"appKind", "claude"},
                    {"name", "Work"},
                    {"color", "blue"},
                    {"dataDir", path_text(kind_folder / id)},
                    {"generatedAppPath", nullptr},
                    {"createdAt", "2026-01-02T03:04:05Z"}};
    // One member of an otherwise valid record is replaced, so the refusal can only come from that
    // path. In the generatedAppPath case dataDir stays good, which shows that both members are
    // checked.
    profile[c.member] = path_text(c.under_home ? env.home() : kind_folder) + c.tail;
    // JSON writes control characters inside a string as escapes, so the file itself parses. The
    // refusal therefore comes from the check on the decoded path, as the "invalid value" wording
    // below confirms.
    const std::string bytes = json::array({profile}).dump();
    write_file(env.profiles_json(), bytes);
    // Deleting with wipeData is the most destructive request for such a record, yet the program
    // has to stop while loading the list, before the command runs.
    auto r = env.ctl_raw({"delete_profile", json{{"id", id}, {"wipeData", true}}.dump()});
    EXPECT_EQ(r.exit_code, 101) << c.member << c.shown;
    EXPECT_NE(r.err.find(std::string(kFatal) + "serialization error: invalid value: string \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;  // shown escaped, never raw
    EXPECT_NE(r.err.find("\", expected a path without control characters"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(kind_folder / "0f8fad5b-d9cb-469f-a165-70867728950e" / "credentials.json"), "another profile's login");
    EXPECT_EQ(fs::status(env.home()).permissions() & fs::perms::group_read, fs::perms::group_read);
    EXPECT_EQ(read_file(env.profiles_json()), bytes);
  }
}

// With a plain file in the way the folder cannot be made, and the error is of the io kind rather
// than serialization. The file must be left as it was, not replaced by a folder.
TEST(Startup, RootThatCannotBeCreatedIsAFatalStop) {
  TestEnv env;
  write_file(env.app_root(), "a file where the application folder belongs");
  auto r = env.ctl("list_profiles");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(r.err.starts_with(std::string(kFatal) + "io error: ")) << r.err;
  EXPECT_EQ(read_file(env.app_root()), "a file where the application folder belongs");
}

// Unlike a damaged profile list, damaged preferences do not stop the program: it exits with 0,
// answers with defaults and reports the reason on stderr.
TEST(Startup, DamagedPreferencesGiveDefaultsAndAreKeptBesideThem) {
  struct Case {
    std::string bytes;
    std::string reason;
  };
  // In the second case the text before the brackets takes 10 bytes and its object is already level
  // 1. The 127th bracket reaches level 128, so the 128th, at byte 10 + 128 = 138, is one too deep.
  const Case cases[] = {
      {"{\"theme\": \"Dark\"", "serialization error: "},
      // 600 KB nested 300,000 deep: refused by its depth before anything walks it.
      {"{\"theme\": " + std::string(300'000, '[') + std::string(300'000, ']') + "}",
       "serialization error: parse error at byte 138: nested deeper than 128 levels"},
  };
  for (const auto& [bytes, reason] : cases) {
    TestEnv env;
    write_file(env.app_root() / "preferences.json", bytes);
    auto r = env.ctl("get_preferences");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.value()["theme"], "system");
    EXPECT_NE(r.err.find("[velmora] " + (env.app_root() / "preferences.json").string() + " cannot be used (" + reason), std::string::npos)
        << r.err.substr(0, 300);
    // Set aside before any save could overwrite it.
    std::vector<fs::path> kept;
    // The text after "damaged-" is not fixed here, so the copy is found by its prefix. Exactly one
    // is expected for the single start.
    for (const auto& e : fs::directory_iterator(env.app_root()))
      if (e.path().filename().string().starts_with("preferences.json.damaged-")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(read_file(kept[0]), bytes);
  }
}

TEST(Startup, FormerProductsDataIsMovedBeforeLoading) {
  TestEnv env;
  const fs::path old_root = env.roaming() / "Tarnwick";
  const std::string id = "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c";
  // The record carries three things the move has to deal with: a dataDir inside the old root, a
  // launcher path from the former product and a creation time with a zone offset.
  write_file(old_root / "profiles.json",
             R"([{"id": ")" + id + R"(", "appKind": "claude-cli", "name": "Old", "color": "green", "dataDir": ")" +
                 (old_root / "Profiles" / "claude-cli" / id).string() +
                 R"(", "generatedAppPath": "/somewhere/Old.desktop", "createdAt": "2024-01-02T03:04:05+02:00"}])");
  write_file(old_root / "Profiles" / "claude-cli" / id / "settings.json", "{}");
  const fs::path legacy_wrappers = env.home() / ".local" / "share" / "applications" / "Tarnwick";
  write_file(legacy_wrappers / "claude-cli" / "Old.desktop", "[Desktop Entry]");

  auto r = env.ctl("list_profiles");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const json list = r.value();
  ASSERT_EQ(list.size(), 1U);
  // The stored path has to follow the folder; left as it was, it would point into the old root,
  // which no longer exists.
  EXPECT_EQ(list[0]["dataDir"], (env.app_root() / "Profiles" / "claude-cli" / id).string());
  // The old launcher folder is removed below, so the profile starts without a generated one.
  EXPECT_TRUE(list[0]["generatedAppPath"].is_null());
  // Times come back in UTC: 03:04:05 at +02:00 is 01:04:05Z.
  EXPECT_EQ(list[0]["createdAt"], "2024-01-02T01:04:05Z");
  EXPECT_EQ(list[0]["isRunning"], false);
  EXPECT_EQ(read_file(env.app_root() / "Profiles" / "claude-cli" / id / "settings.json"), "{}");
  EXPECT_FALSE(fs::exists(old_root));
  EXPECT_FALSE(fs::exists(legacy_wrappers));
}

// When the new folder already has a list, nothing is moved or merged, and the start succeeds
// without a message.
TEST(Startup, BothFoldersPresentKeepsTheFormerOne) {
  TestEnv env;
  write_file(env.roaming() / "Tarnwick" / "profiles.json", "[]");
  write_file(env.profiles_json(), "[]");
  auto r = env.ctl("list_profiles");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(env.roaming() / "Tarnwick" / "profiles.json"), "[]");
}

TEST(Startup, RedirectedConfigFolderHoldsDataWhileWrappersStayHome) {
  TestEnv env;
  const fs::path elsewhere = env.root() / "share" / "roaming";
  // Set before the first command, because velmoractl is a separate process that takes its
  // environment from this one.
  platform::set_env_var("XDG_CONFIG_HOME", elsewhere.string());  // restored by TestEnv
  auto r = env.ctl("create_profile", json{{"args", {{"appKind", "codex-cli"}, {"name", "Work"}, {"color", "blue"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.value()["dataDir"].get<std::string>().starts_with((elsewhere / "Velmora" / "Profiles" / "codex-cli").string()));
  EXPECT_TRUE(fs::exists(elsewhere / "Velmora" / "profiles.json"));
  EXPECT_TRUE(fs::is_directory(env.wrappers_root()));
  // env.app_root() still names the default place, so its absence shows that no data was split
  // between the two folders.
  EXPECT_FALSE(fs::exists(env.app_root()));
}

}  // namespace
}  // namespace velmora
