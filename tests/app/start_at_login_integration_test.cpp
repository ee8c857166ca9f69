// Start at login and the command-line help: the preference writes and removes the XDG
// autostart entry, and velmoractl describes every command from the command table.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "model/preferences.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using velmora::testing::read_file;
using velmora::testing::TestEnv;

TEST(StartAtLoginPreference, OldFilesLoadAndTheKeyIsWrittenLast) {
  const json old = json::parse(R"({"theme":"dark","autoGenerateWrappers":true,"language":"en","firstRunCompleted":true,
    "globalShortcutsEnabled":true,"lastLaunchedProfileId":null,"autoPurgeCacheOnStop":false})");
  auto p = preferences_from_json(old);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->start_at_login);
  p->start_at_login = true;
  const json written = preferences_to_json(*p);
  EXPECT_EQ(written.items().begin().key(), "theme");
  std::string last;
  for (const auto& [k, v] : written.items()) last = k;
  EXPECT_EQ(last, "startAtLogin");
  EXPECT_EQ(written["startAtLogin"], true);
  EXPECT_FALSE(preferences_from_json(json{{"startAtLogin", "yes"}}));
}

class StartAtLogin : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path entry() const { return env_.roaming() / "autostart" / "velmora.desktop"; }
  json prefs(bool on) {
    json p = env_.ctl("get_preferences").value();
    p["startAtLogin"] = on;
    return p;
  }
};

TEST_F(StartAtLogin, TurningItOnWritesTheEntryAndOffRemovesIt) {
  auto on = env_.ctl("update_preferences", json{{"preferences", prefs(true)}});
  ASSERT_EQ(on.exit_code, 0) << on.out;
  const std::string text = read_file(entry());
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  // The desktop program installed beside velmoractl, started hidden in the tray; a build
  // without the desktop program (the sanitizer builds) names it for the PATH lookup.
  const fs::path beside = fs::path(VELMORA_CTL).parent_path() / "velmora";
  const std::string program = fs::exists(beside) ? beside.string() : "velmora";
  EXPECT_NE(text.find("Exec=\"" + program + "\" --hidden\n"), std::string::npos) << text;
  EXPECT_EQ(env_.ctl("get_preferences").value()["startAtLogin"], true);

  auto off = env_.ctl("update_preferences", json{{"preferences", prefs(false)}});
  ASSERT_EQ(off.exit_code, 0) << off.out;
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(StartAtLogin, AnEntryThatCannotBeWrittenLeavesTheSwitchOff) {
  // A file where the autostart folder should be: the entry cannot be created.
  fs::create_directories(env_.roaming());
  velmora::testing::write_file(env_.roaming() / "autostart", "not a folder");
  auto r = env_.ctl("update_preferences", json{{"preferences", prefs(true)}});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.value().get<std::string>().find("io error: "), std::string::npos) << r.out;
  EXPECT_EQ(env_.ctl("get_preferences").value()["startAtLogin"], false);
}

TEST_F(StartAtLogin, OnlyAFileOfThatNameIsRemoved) {
  ASSERT_EQ(env_.ctl("update_preferences", json{{"preferences", prefs(true)}}).exit_code, 0);
  // Someone put a folder under the entry's name meanwhile: turning off leaves it alone.
  fs::remove(entry());
  fs::create_directories(entry() / "keep");
  ASSERT_EQ(env_.ctl("update_preferences", json{{"preferences", prefs(false)}}).exit_code, 0);
  EXPECT_TRUE(fs::exists(entry() / "keep"));
}

TEST(VelmoractlHelp, ListsEveryCommandWithItsArgumentsAndEveryEvent) {
  TestEnv env;
  auto r = env.ctl_raw({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const auto& c : command_table()) {
    const auto line = r.out.find("\n  " + std::string(c.name) + " ");
    ASSERT_NE(line, std::string::npos) << c.name;
    EXPECT_NE(r.out.find(c.arguments(), line), std::string::npos) << c.name;
  }
  for (const auto& e : kEvents) EXPECT_NE(r.out.find("\n  " + std::string(e.name) + " "), std::string::npos) << e.name;
  EXPECT_NE(r.out.find("  rename_profile            {id, name}\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace velmora
