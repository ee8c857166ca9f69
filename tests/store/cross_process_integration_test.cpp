// Several processes changing the same profiles.json and preferences.json: two velmoractl
// batches at once, and the running app (a context in this process) beside a script. No
// change may be lost, and the app sees the script's changes.
#include "app/start_folder.h"
#include "app/app_ctx.h"
#include "app/launch_ops.h"
#include "app/preferences_ops.h"
#include "app/profile_ops.h"

#include <gtest/gtest.h>

#include <set>

#include "store/profiles_file.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/fake_shell.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

std::string create_line(const std::string& kind, const std::string& name) {
  return json{{"cmd", "create_profile"}, {"args", {{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}}}}.dump();
}

std::set<std::string> stored_names(const fs::path& file) {
  std::set<std::string> names;
  auto loaded = load_profiles(file);
  if (loaded)
    for (const auto& p : *loaded) names.insert(p.name);
  return names;
}

// Not in the CrossProcess suite (labelled `concurrency`, left out of the fast stage): at a
// fifth of a second it is cheap, and it is what fails when the owned files' lock is not
// exclusive.
TEST(CrossProcessWriters, TwoVelmoractlBatchesAtOnceLoseNothing) {
  TestEnv env;
  constexpr int kEach = 40;
  std::vector<std::uint32_t> batches;
  std::set<std::string> expected;
  for (const std::string who : {"left", "right"}) {
    std::string text;
    for (int i = 0; i < kEach; ++i) {
      text += create_line(who == "left" ? "claude" : "codex-cli", who + " " + std::to_string(i)) + "\n";
      expected.insert(who + " " + std::to_string(i));
    }
    const fs::path input = env.root() / (who + ".txt");
    write_file(input, text);
    batches.push_back(
        env.start("/bin/sh", {"-c", "exec \"$0\" < \"$1\" > \"$2\"", VELMORA_CTL, input.string(), (env.root() / (who + ".out")).string()}));
  }
  for (auto pid : batches) EXPECT_EQ(platform::reap_child(pid), 0);
  for (const std::string who : {"left", "right"}) {
    const std::string out = read_file(env.root() / (who + ".out"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kEach) << out;
    EXPECT_EQ(out.find("\"err\""), std::string::npos) << out;
  }
  EXPECT_EQ(stored_names(env.profiles_json()), expected);
  // Each writer wrote through its own temp file and left none behind.
  for (const auto& e : fs::directory_iterator(env.app_root())) EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
}

TEST(CrossProcess, TheAppAndAScriptSeeAndKeepEachOthersChanges) {
  TestEnv env;
  auto ctx = make_ctx(env);
  ASSERT_NE(ctx, nullptr);
  FakeShell shell;
  auto app_made = create_profile(*ctx, CreateProfileArgs{AppKind::ClaudeCli, "From app", ProfileColor::Blue, false});
  ASSERT_TRUE(app_made) << app_made.error().message();

  // The script adds a profile while the app runs.
  auto script = env.ctl("create_profile", json{{"args", {{"appKind", "codex-cli"}, {"name", "From script"}, {"color", "green"}}}});
  ASSERT_EQ(script.exit_code, 0) << script.err;

  // The app's next change keeps it, whichever operation it is.
  struct Step {
    const char* what;
    std::function<bool()> run;
  };
  const std::vector<Step> steps = {
      {"rename", [&] { return rename_profile(*ctx, shell, app_made->id, "Renamed in app").has_value(); }},
      {"color", [&] { return update_profile_color(*ctx, app_made->id, ProfileColor::Purple).has_value(); }},
      {"create",
       [&] {
         return create_profile(*ctx, CreateProfileArgs{AppKind::Claude, "Second", ProfileColor::Gray, false}).has_value();
       }},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(s.run()) << s.what;
    EXPECT_TRUE(stored_names(env.profiles_json()).contains("From script")) << s.what << " overwrote the script's profile";
  }
  // And its list refresh shows what the script did.
  auto listed = list_profiles(*ctx);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 3U);

  // A profile the script created can be changed by the app without a restart.
  const auto script_id = parse_uuid(script.value().at("id").get<std::string>());
  ASSERT_TRUE(script_id);
  auto renamed = rename_profile(*ctx, shell, *script_id, "Script's, renamed by app");
  EXPECT_TRUE(renamed) << renamed.error().message();
}

TEST(CrossProcess, PreferencesChangedByAScriptReachTheAppAndSurviveItsSaves) {
  TestEnv env;
  auto ctx = make_ctx(env);
  ASSERT_NE(ctx, nullptr);
  (void)preferences_snapshot(*ctx);  // the app has read its preferences

  auto r = env.ctl("update_preferences", json{{"preferences", {{"language", "ja"}, {"autoPurgeCacheOnStop", true}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Preferences seen = preferences_snapshot(*ctx);
  EXPECT_EQ(seen.language, Language::Ja);
  EXPECT_TRUE(seen.auto_purge_cache_on_stop);

  // The app's own one-field save (the last launched profile) keeps the script's values.
  env.install_fake_app("claude");
  ScopedEnv oneshot("VELMORA_FAKE_ONESHOT", "1");
  const Profile p = add_profile(*ctx, AppKind::ClaudeCli, "Console", (env.root() / "console").string());
  r = env.ctl("update_preferences", json{{"preferences", {{"language", "en"}, {"theme", "dark"}}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(env.write_script("x-terminal-emulator", "exit 0").string().size());
  FakeShell shell;
  fs::create_directories(env.root() / "project");
  ASSERT_TRUE(set_start_folder(*ctx, shell, p.id, (env.root() / "project").string()));
  auto launched = launch_profile(*ctx, shell, p.id);
  ASSERT_TRUE(launched) << launched.error().message();
  const json stored = json::parse(read_file(env.app_root() / "preferences.json"));
  EXPECT_EQ(stored.at("language"), "en");
  EXPECT_EQ(stored.at("theme"), "dark");
  EXPECT_EQ(stored.at("lastLaunchedProfileId"), to_string(p.id));
}

}  // namespace
}  // namespace velmora
