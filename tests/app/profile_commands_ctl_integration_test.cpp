// Per-profile commands through velmoractl: the preference, and commands that appear, follow
// renames and disappear with their profiles; one of them run from a project folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/launch_fixtures.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::TestEnv;

// Checks the command files in ~/.local/bin, and the shell completion, by running velmoractl and
// looking at the results on disk. Each test has its own environment and goes through the helpers
// below: create profiles, switch the preference on, then list or run what was written. Files that
// belong to someone else in the same folder must survive every step.
class ProfileCommandsCtl : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path bin_ = env_.home() / ".local" / "bin";

  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed command is
  // therefore reported, and the test goes on with whatever value came back.
  json ok(const std::string& cmd, const json& args = json::object()) {
    auto r = env_.ctl(cmd, args);
    EXPECT_EQ(r.exit_code, 0) << cmd << ": " << r.out << r.err;
    return r.value();
  }
  json create(const std::string& kind, const std::string& name) {
    return ok("create_profile", json{{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}});
  }
  void enable(bool on) { ok("update_preferences", json{{"preferences", {{"profileCommandsEnabled", on}}}}); }
  // With the error code passed, a folder that does not exist gives an empty list instead of an
  // exception. Sorting is needed because directory order is unspecified.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(bin_, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ProfileCommandsCtl, OffByDefaultThenFollowTheProfiles) {
  const json work = create("claude-cli", "Work");
  create("claude", "Desktop");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(ok("get_preferences")["profileCommandsEnabled"], false);

  // Written before the preference is on, so the name is already taken when the profile called
  // Theirs would need it.
  testing::write_file(bin_ / "codex-theirs", "#!/bin/sh\necho theirs\n");  // not Velmora's
  enable(true);
  // The desktop profile gets no command; of the two profiles only the console one does.
  EXPECT_EQ(files(), (std::vector<std::string>{"claude-work", "codex-theirs"}));
  // The name is lowered and the colon and space collapse into one dash: "Client: Acme" becomes
  // codex-client-acme.
  const json acme = create("codex-cli", "Client: Acme");
  create("codex-cli", "Theirs");
  EXPECT_EQ(files(), (std::vector<std::string>{"claude-work", "codex-client-acme", "codex-theirs"}));
  EXPECT_EQ(testing::read_file(bin_ / "codex-theirs"), "#!/bin/sh\necho theirs\n");

  const json listed = ok("list_profile_commands");
  EXPECT_EQ(listed["enabled"], true);
  EXPECT_EQ(listed["folder"], bin_.string());
  std::vector<std::string> states;
  for (const auto& c : listed["commands"]) states.push_back(c["command"].get<std::string>() + " " + c["state"].get<std::string>());
  // A blocked command stays in the list with its state, though no file was written for it.
  EXPECT_EQ(states, (std::vector<std::string>{"claude-work written", "codex-client-acme written", "codex-theirs blocked"}));

  ok("rename_profile", json{{"id", work["id"]}, {"name", "Job"}});
  EXPECT_EQ(files(), (std::vector<std::string>{"claude-job", "codex-client-acme", "codex-theirs"}));
  // The command goes with the profile even when its data is kept.
  ok("delete_profile", json{{"id", acme["id"]}, {"wipeData", false}});
  EXPECT_EQ(files(), (std::vector<std::string>{"claude-job", "codex-theirs"}));
  enable(false);
  EXPECT_EQ(files(), (std::vector<std::string>{"codex-theirs"}));
}

TEST_F(ProfileCommandsCtl, ACommandRunsItsProfileInTheCallersFolder) {
  env_.write_script("claude",
                    "pwd > \"$0.cwd\"; printf '%s|%s' \"$CLAUDE_CONFIG_DIR\" \"$ANTHROPIC_CONFIG_DIR\" > \"$0.var\"; printf '%s\\0' \"$@\" "
                    "> \"$0.args\"; "
                    "exit 5");
  const json work = create("claude-cli", "Work");
  enable(true);
  const fs::path project = env_.root() / "project";
  fs::create_directories(project);
  // The word after the script text becomes $0, so the project is $1. After the shift, exec
  // replaces the shell with the command, whose exit code is then the one captured.
  auto r = testing::as_ctl_result(platform::run_capture(
      "/bin/sh", {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", project.string(), (bin_ / "claude-work").string(), "one", "two words"},
      true));
  EXPECT_EQ(r.exit_code, 5) << r.err;
  const fs::path tool = env_.bin() / "claude";
  EXPECT_EQ(testing::read_file(tool.string() + ".cwd"), fs::canonical(project).string() + "\n");
  // Its Console sign-ins stay in the profile too.
  const std::string home = work["dataDir"].get<std::string>() + "/claude-home";
  EXPECT_EQ(testing::read_file(tool.string() + ".var"), home + "|" + home + "/anthropic");
  EXPECT_EQ(testing::split_nul(testing::read_file(tool.string() + ".args")), (std::vector<std::string>{"one", "two words"}));
}

TEST_F(ProfileCommandsCtl, PreferencesFileWithoutTheKeyLoadsAndGetsItLast) {
  testing::write_file(env_.app_root() / "preferences.json", R"({"language": "ja", "autoPurgeCacheOnStop": true})");
  const json prefs = ok("get_preferences");
  EXPECT_EQ(prefs["language"], "ja");
  // A key absent from the file reads as off, and the file still loads.
  EXPECT_EQ(prefs["profileCommandsEnabled"], false);
  enable(true);
  const std::string text = testing::read_file(env_.app_root() / "preferences.json");
  // Written in its fixed place: after the keys older files have, before startAtLogin.
  EXPECT_NE(text.find(",\n  \"profileCommandsEnabled\": true,\n  \"startAtLogin\": false\n}"), std::string::npos) << text;
}

TEST_F(ProfileCommandsCtl, CompletionOffersCommandsAndProfileNamesWithoutRunningThem) {
  fs::create_symlink(VELMORA_CTL, env_.bin() / "velmoractl");
  // The same name in two kinds makes the bare name ambiguous, which forces the KIND/NAME form in
  // the offers.
  create("claude-cli", "Work Space");
  create("claude", "Work Space");
  // If any step evaluated this name as shell code, a file called INJECTED would appear in the
  // environment's root, where the completion runs.
  create("codex-cli", "$(touch INJECTED)");
  const fs::path script = env_.root() / "velmoractl.bash";
  auto r = env_.ctl_raw({"completion", "bash"});
  ASSERT_EQ(r.exit_code, 0);
  testing::write_file(script, r.out);
  // Imitates bash pressing Tab: sets the word array and the index of the word being completed (0
  // is velmoractl), calls the completion function and prints one offer per line.
  auto complete = [&](const std::string& words, int cword) {
    const std::string body = "cd \"$2\" && source \"$1\"; COMP_WORDS=(" + words + "); COMP_CWORD=" + std::to_string(cword) +
                             "; _velmoractl; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return testing::as_ctl_result(platform::run_capture("/bin/bash", {"-c", body, "bash", script.string(), env_.root().string()})).out;
  };
  // Added after the script was saved, so offering them shows that names are looked up at
  // completion time.
  create("codex-cli", "Personal");
  create("claude-cli", "Personal");
  create("claude-cli", "Solo");
  struct Case {
    const char* words;
    int cword;
    const char* offered;
  };
  // Offers are compared exactly, including order, which follows creation. For `run c`, Solo and
  // the $(touch INJECTED) profile drop out: their names are unique, so they are offered bare and
  // do not start with c.
  const Case cases[] = {
      {"velmoractl ru", 1, "run\n"},
      {"velmoractl run ''", 2,
       "claude-cli/Work\\ Space\nclaude/Work\\ Space\n\\$\\(touch\\ INJECTED\\)\ncodex-cli/Personal\nclaude-cli/Personal\nSolo\n"},
      {"velmoractl run c", 2, "claude-cli/Work\\ Space\nclaude/Work\\ Space\ncodex-cli/Personal\nclaude-cli/Personal\n"},
      // A name in two kinds is offered as KIND/NAME for its name too.
      {"velmoractl run Per", 2, "codex-cli/Personal\nclaude-cli/Personal\n"},
      {"velmoractl env So", 2, "Solo\n"},
      // After KIND/: that kind's profiles only, each qualified.
      {"velmoractl run codex-cli/", 2, "codex-cli/\\$\\(touch\\ INJECTED\\)\ncodex-cli/Personal\n"},
      {"velmoractl run claude-cli/S", 2, "claude-cli/Solo\n"},
      // After `default KIND`: only that kind's names, which are unique within it.
      {"velmoractl default codex-cli ''", 3, "\\$\\(touch\\ INJECTED\\)\nPersonal\n"},
      {"velmoractl default claude-cli P", 3, "Personal\n"},
      {"velmoractl default nokind ''", 3, "\n"},  // printf of no words: one empty line
      {"velmoractl completion z", 2, "zsh\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(complete(c.words, c.cword), c.offered) << c.words;
  EXPECT_NE(complete("velmoractl list_", 1).find("list_profile_commands\n"), std::string::npos);
  // Checked after all the completions, so it covers each of them.
  EXPECT_FALSE(fs::exists(env_.root() / "INJECTED"));

  // These two scripts are only searched for the call that fetches the names; neither shell is
  // started.
  for (const char* shell : {"zsh", "fish"}) {
    auto s = env_.ctl_raw({"completion", shell});
    EXPECT_EQ(s.exit_code, 0) << shell;
    EXPECT_NE(s.out.find("velmoractl run --names"), std::string::npos) << shell;
  }
  // An unsupported shell name exits with 2.
  EXPECT_EQ(env_.ctl_raw({"completion", "tcsh"}).exit_code, 2);
}

}  // namespace
}  // namespace velmora
