// `velmoractl run`: which profile a terminal argument names, and the tool run in place of
// velmoractl from a project folder (folder, variable, arguments, exit status, books).
#include <gtest/gtest.h>

#include "app/preferences_ops.h"
#include "app/run_profile.h"
#include "support/fake_shell.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/test_env.h"
#include "support/profile_fixtures.h"

namespace velmora {
namespace {

using testing::TestEnv;

using testing::make_profile;

// Checks how a terminal argument is resolved to a profile and what running that profile does. The
// lookup is tested on a plain list. The tests with the fixture mostly start the real velmoractl
// from a project folder, with scripts in place of the tools; the scripts write down what they
// received, and the tests read that back. The last test calls run_profile in its own process
// instead, to see the plan and the books before a program takes over.
TEST(RunProfileLookup, NamesKindsPrefixesAndIds) {
  // The expected values below are positions in this list, so a profile inserted in the middle
  // shifts them. "Work" exists under two kinds, which makes the bare name ambiguous.
  const std::vector<Profile> profiles{make_profile(AppKind::Claude, "Work"),        make_profile(AppKind::ClaudeCli, "Work"),
                                      make_profile(AppKind::ClaudeCli, "Personal"), make_profile(AppKind::CodexCli, "Client: Acme"),
                                      make_profile(AppKind::CodexCli, "Acme"),      make_profile(AppKind::Codex, "a/b")};
  struct Case {
    std::string text;
    int expected;  // index into profiles, -1: an error
  };
  const std::vector<Case> cases{
      {"personal", 2},  // case folded
      {"PERSONAL", 2},
      {"claude-cli/work", 1},  // kind picks one of two
      {"CLAUDE/Work", 0},
      {"codex-cli/client", 3},  // prefix within a kind
      {"pers", 2},              // unique prefix
      {"acme", 4},              // a whole name wins over a longer name it begins
      {"a/b", 5},               // a slash that is not a kind is part of the name
      {to_string(profiles[3].id), 3},
      {"Work", -1},  // two kinds
      {"w", -1},
      {"claude-cli/", -1},
      {"nobody", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    // An error covers both no match and several: "w" begins both Work profiles, and "claude-cli/"
    // has a kind but no name.
    auto found = find_profile_by_text(profiles, c.text);
    if (c.expected < 0) {
      EXPECT_FALSE(found) << c.text;
      continue;
    }
    ASSERT_TRUE(found) << c.text << ": " << found.error().message();
    EXPECT_EQ(found->id, profiles[c.expected].id) << c.text;
  }

  // The errors list what could be meant, as KIND/NAME with the id.
  const std::string twice = find_profile_by_text(profiles, "work").error().message();
  EXPECT_NE(twice.find("matches 2 profiles"), std::string::npos) << twice;
  for (int i : {0, 1}) EXPECT_NE(twice.find(to_string(profiles[i].id)), std::string::npos) << twice;
  EXPECT_NE(twice.find("claude-cli/Work"), std::string::npos) << twice;
  const std::string none = find_profile_by_text(profiles, "nobody").error().message();
  EXPECT_NE(none.find("no profile matches \"nobody\""), std::string::npos) << none;
  EXPECT_NE(none.find("codex-cli/Client: Acme"), std::string::npos) << none;
  // An empty list has a message of its own, as there are no candidates to show.
  EXPECT_NE(find_profile_by_text({}, "x").error().message().find("no profiles yet"), std::string::npos);
}

// A stand-in console tool: writes its folder, both isolation variables and its arguments
// (NUL-separated) beside itself, then exits with the status named in STAND_IN_EXIT.
constexpr std::string_view kStandIn =
    "out=\"$(dirname \"$0\")/ran\"\n"
    "pwd > \"$out.cwd\"\n"
    "printf '%s' \"${CLAUDE_CONFIG_DIR-unset}|${CODEX_HOME-unset}\" > \"$out.var\"\n"
    ": > \"$out.args\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.args\"; done\n"
    "exit \"${STAND_IN_EXIT:-0}\"";

class RunProfile : public ::testing::Test {
 protected:
  // Declared before project_, whose initializer asks it for the root. The space in the folder name
  // shows up any step that fails to quote the path.
  TestEnv env_;
  fs::path project_ = env_.root() / "project with space";

  // Both scripts write the same ran.* files in the bin folder, so ran() tells about whichever tool
  // ran last.
  void SetUp() override {
    fs::create_directories(project_);
    env_.write_script("claude", std::string(kStandIn));
    env_.write_script("codex", std::string(kStandIn));
  }
  // Profiles are made through velmoractl too, so the run commands find them in the files and not
  // in memory shared with the test.
  json create(const std::string& kind, const std::string& name) {
    auto r = env_.ctl("create_profile", json{{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.value();
  }
  // velmoractl started from the project folder with these arguments.
  testing::CtlResult run_in_project(const std::vector<std::string>& args, const std::string& exit_code = "0") {
    // After -c and the script, "sh" becomes $0, the folder $1 and the exit code $2. Each shift
    // drops the value just used, until "$@" is velmoractl with its arguments, empty ones and
    // blanks intact. The exec makes the status seen here velmoractl's own, and a failed cd stops
    // the chain before anything runs.
    std::vector<std::string> argv{
        "-c", "cd \"$1\" && shift && export STAND_IN_EXIT=\"$1\" && shift && exec \"$@\"", "sh", project_.string(), exit_code, VELMORA_CTL};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::as_ctl_result(platform::run_capture("/bin/sh", argv, true));
  }
  std::string ran(const std::string& what) { return testing::read_file(env_.bin() / ("ran." + what)); }
};

TEST_F(RunProfile, ConsoleToolRunsInTheProjectWithItsVariableArgumentsAndStatus) {
  create("claude-cli", "Work");
  const json codex = create("codex-cli", "Client Acme");
  const std::string home = codex["dataDir"].get<std::string>() + "/codex-home";

  // "client" is a prefix of "Client Acme". The first -- ends velmoractl's own arguments; the
  // second belongs to the tool and must arrive, as must the empty string and the literal $HOME,
  // which no shell may expand. Status 7 has to come back unchanged.
  auto r = run_in_project({"run", "client", "--", "exec", "two words", "", "--", "$HOME"}, "7");
  EXPECT_EQ(r.exit_code, 7) << r.err;
  EXPECT_EQ(ran("cwd"), fs::canonical(project_).string() + "\n");
  // The script prints "unset" for a variable that does not exist, not for an empty one. A Codex
  // run must therefore not set Claude's variable at all.
  EXPECT_EQ(ran("var"), "unset|" + home);
  EXPECT_EQ(testing::split_nul(ran("args")), (std::vector<std::string>{"exec", "two words", "", "--", "$HOME"}));
  EXPECT_TRUE(fs::is_directory(home));

  // The books: lastLaunchedAt in the list, lastLaunchedProfileId in the preferences.
  const json listed = env_.ctl("list_profiles").value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0]["lastLaunchedAt"].is_null());
  EXPECT_TRUE(listed[1]["lastLaunchedAt"].is_string());
  EXPECT_EQ(env_.ctl("get_preferences").value()["lastLaunchedProfileId"], codex["id"]);

  r = run_in_project({"run", "claude-cli/WORK"}, "0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(testing::split_nul(ran("args")).empty());
  // Compares the last 17 characters, the length of "claude-home|unset", because the path before
  // them depends on the profile's folder. Shorter output would wrap the unsigned subtraction and
  // make substr throw.
  EXPECT_EQ(ran("var").substr(ran("var").size() - std::string("claude-home|unset").size()), "claude-home|unset");
}

TEST_F(RunProfile, AmbiguousUnknownAndMissingToolsFailClearlyAndChangeNothing) {
  create("claude-cli", "Work");
  create("codex-cli", "Work");
  // Kept to compare byte for byte at the end: a failed run may not even stamp a launch time.
  const std::string before = testing::read_file(env_.profiles_json());
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  };
  // Status 2 stands for a command line that names no single profile or is malformed. The missing
  // tool further down gives 1, since there the profile was found.
  const std::vector<Case> cases{
      {{"run", "work"}, 2, "\"work\" matches 2 profiles"},
      {{"run", "nobody"}, 2, "no profile matches \"nobody\""},
      {{"run", "work", "extra"}, 2, "usage:"},  // arguments go after --
      {{"run"}, 2, "no profile is bound to"},   // nothing bound, no default: the candidates
  };
  for (const auto& c : cases) {
    auto r = run_in_project(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  fs::remove(env_.bin() / "codex");
  auto r = run_in_project({"run", "codex-cli/work"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("codex"), std::string::npos) << r.err;
  // Both scripts would write this file, so its absence covers all five failed runs.
  EXPECT_FALSE(fs::exists(env_.bin() / "ran.cwd"));
  EXPECT_EQ(testing::read_file(env_.profiles_json()), before);
}

TEST_F(RunProfile, DesktopAppStartsDetachedWithItsDataFolderAndReturns) {
  const fs::path recorder = testing::write_recorder(env_.bin() / "claude-desktop");
  const json work = create("claude", "Work");
  auto r = run_in_project({"run", "work", "--", "--new-window"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto record = testing::read_record(recorder.string() + ".out");
  // The data folder option comes first, then what followed the --.
  EXPECT_EQ(record.args, (std::vector<std::string>{"--user-data-dir=" + work["dataDir"].get<std::string>(), "--new-window"}));
  EXPECT_EQ(record.cwd, fs::canonical(project_).string());
}

TEST_F(RunProfile, BookkeepingRecordsALaunchedEntryBeforeTheExec) {
  auto ctx = testing::make_ctx(env_);
  ASSERT_TRUE(ctx);
  testing::FakeShell shell;
  const Profile p = testing::add_profile(*ctx, AppKind::ClaudeCli, "Work", (env_.root() / "data").string());
  // Returns a plan instead of running it. An exec replaces the process, so the history entry and
  // the tray refresh must be done by the time the plan is returned.
  auto plan = run_profile(*ctx, shell, p.id, {"-p", "hi"});
  ASSERT_TRUE(plan) << plan.error().message();
  // There are two layers: the command succeeded, and it holds a program to execute. A console tool
  // must give both.
  ASSERT_TRUE(plan->has_value());
  EXPECT_EQ((*plan)->program, env_.bin() / "claude");
  EXPECT_EQ((*plan)->args, (std::vector<std::string>{"-p", "hi"}));
  // The whole set is compared, so an additional variable fails as well. The second folder lies
  // inside the first, which keeps both within the profile's data.
  EXPECT_EQ((*plan)->env, (platform::EnvVars{{"CLAUDE_CONFIG_DIR", (env_.root() / "data" / "claude-home").string()},
                                             {"ANTHROPIC_CONFIG_DIR", (env_.root() / "data" / "claude-home" / "anthropic").string()}}));
  const auto history = history_newest_first(*ctx);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].kind, HistoryKind::Launched);
  EXPECT_EQ(history[0].profile_name, "Work");
  EXPECT_EQ(history[0].message, "launched from the terminal");
  EXPECT_EQ(shell.tray_refreshes(), 1);
}

}  // namespace
}  // namespace velmora
