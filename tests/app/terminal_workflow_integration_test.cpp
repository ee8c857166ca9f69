// The terminal workflow through velmoractl: a folder bound to a profile picks it for `run`,
// a kind's default applies elsewhere, `which` says why, a delete takes the bindings along,
// and `env` sets the profile's variable for one shell only.
#include <gtest/gtest.h>

#include "support/test_env.h"

namespace velmora {
namespace {

using testing::ScopedEnv;
using testing::TestEnv;

// A stand-in console tool: writes the variable it sees beside itself.
constexpr std::string_view kStandIn = "printf '%s' \"${CLAUDE_CONFIG_DIR-unset}|${CODEX_HOME-unset}\" > \"$(dirname \"$0\")/ran.var\"\n";

class TerminalWorkflow : public ::testing::Test {
 protected:
  TestEnv env_;
  fs::path project_ = env_.home() / "work" / "acme";

  void SetUp() override {
    fs::create_directories(project_ / "src");
    env_.write_script("claude", std::string(kStandIn));
    env_.write_script("codex", std::string(kStandIn));
  }
  json create(const std::string& kind, const std::string& name) {
    auto r = env_.ctl("create_profile", json{{"args", {{"appKind", kind}, {"name", name}, {"color", "blue"}}}});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.value();
  }
  // velmoractl started in `folder`.
  testing::CtlResult in(const fs::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder.string(), VELMORA_CTL};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::as_ctl_result(platform::run_capture("/bin/sh", argv, true));
  }
  std::string home_of(const json& profile, const char* sub) { return profile["dataDir"].get<std::string>() + "/" + sub; }
  std::string ran() { return testing::read_file(env_.bin() / "ran.var"); }
};

TEST_F(TerminalWorkflow, ABoundFolderPicksItsProfileAndTheDefaultAppliesElsewhere) {
  const json work = create("claude-cli", "Work");
  const json personal = create("claude-cli", "Personal");
  const json acme = create("codex-cli", "Acme");

  // Nothing bound and no default: the candidates, exit 2.
  auto r = in(project_, {"run", "claude-cli"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("claude-cli/Personal"), std::string::npos) << r.err;

  ASSERT_EQ(in(project_, {"bind", "Work"}).exit_code, 0);
  ASSERT_EQ(in(env_.home(), {"bind", "codex-cli/Acme", project_.string()}).exit_code, 0);
  ASSERT_EQ(in(env_.home(), {"default", "claude-cli", "Personal"}).exit_code, 0);

  // In a folder below the bound one, each kind finds its binding.
  r = in(project_ / "src", {"run", "claude-cli", "--", "-p", "hi"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ran(), home_of(work, "claude-home") + "|unset");
  r = in(project_ / "src", {"run", "codex-cli"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ran(), "unset|" + home_of(acme, "codex-home"));
  // With no kind, a folder bound for two kinds must be told which.
  r = in(project_ / "src", {"run"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("name the kind"), std::string::npos) << r.err;
  // Elsewhere the default applies; a name keeps its meaning everywhere.
  r = in(env_.home(), {"run"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ran(), home_of(personal, "claude-home") + "|unset");
  r = in(project_, {"run", "Personal"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ran(), home_of(personal, "claude-home") + "|unset");

  r = in(project_ / "src", {"which"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Who each is signed in as follows the reason; --short stays one word for a prompt.
  EXPECT_EQ(r.out, "claude-cli/Work  (bound at ~/work/acme)  not signed in\ncodex-cli/Acme  (bound at ~/work/acme)  not signed in\n");
  EXPECT_EQ(in(env_.home(), {"which", "--short", "claude-cli"}).out, "Personal\n");

  // A delete takes the profile's bindings with it; unbind removes the rest.
  r = env_.ctl("delete_profile", json{{"id", work["id"]}, {"wipeData", false}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(in(project_, {"which", "claude-cli"}).out, "claude-cli/Personal  (default for claude-cli)  not signed in\n");
  EXPECT_EQ(in(project_, {"unbind"}).exit_code, 0);
  EXPECT_EQ(in(project_, {"unbind"}).exit_code, 1);
  EXPECT_EQ(in(project_, {"which", "--short", "codex-cli"}).exit_code, 1);
  // A folder that is not there cannot be bound.
  EXPECT_EQ(in(env_.home(), {"bind", "Personal", "no-such-folder"}).exit_code, 2);
}

// A folder reached through a link: bound from inside the link or by the link's path, it is
// found from inside either the link or the real folder; an entry stored with the link's path
// (as an earlier version wrote it) is found too, and a new binding there replaces it.
TEST_F(TerminalWorkflow, AFolderBoundThroughALinkIsFoundFromInsideItEitherWay) {
  const json work = create("claude-cli", "Work");
  const json personal = create("claude-cli", "Personal");
  create("codex-cli", "Acme");
  ASSERT_EQ(in(env_.home(), {"default", "claude-cli", "Personal"}).exit_code, 0);
  const fs::path link = env_.home() / "acme-link";
  fs::create_directory_symlink(project_, link);

  ASSERT_EQ(in(link, {"bind", "Work"}).exit_code, 0);
  ASSERT_EQ(in(env_.home(), {"bind", "codex-cli/Acme", link.string()}).exit_code, 0);
  for (const fs::path& inside : {project_ / "src", link / "src", link}) {
    SCOPED_TRACE(inside.string());
    auto r = in(inside, {"run", "claude-cli"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ran(), home_of(work, "claude-home") + "|unset");
    EXPECT_EQ(in(inside, {"which", "--short", "codex-cli"}).out, "Acme\n");
  }

  // Stored by the link's path: still found from inside, and replaced by a binding there.
  const fs::path bindings = env_.app_root() / "bindings.json";
  testing::write_file(bindings,
                      json{{"folders", json::array({{{"folder", link.string()}, {"appKind", "claude-cli"}, {"profileId", work["id"]}}})},
                           {"defaults", json::object()}}
                          .dump());
  EXPECT_EQ(in(project_ / "src", {"which", "--short", "claude-cli"}).out, "Work\n");
  ASSERT_EQ(in(project_, {"bind", "Personal"}).exit_code, 0);
  EXPECT_EQ(in(link / "src", {"which", "--short", "claude-cli"}).out, "Personal\n");
  const json saved = json::parse(testing::read_file(bindings))["folders"];
  ASSERT_EQ(saved.size(), 1u) << saved.dump();
  EXPECT_EQ(saved[0]["folder"], project_.string());
  ASSERT_EQ(in(link, {"unbind"}).exit_code, 0);
  EXPECT_EQ(json::parse(testing::read_file(bindings))["folders"], json::array());

  // A folder stored through a linked parent is read as the real folder; two entries of one
  // kind that name it either way: the later wins, in either order.
  for (const bool link_last : {false, true}) {
    SCOPED_TRACE(link_last ? "the linked spelling last" : "the real spelling last");
    const json by_link = {{"folder", (link / "src").string()}, {"appKind", "claude-cli"}, {"profileId", work["id"]}};
    const json by_real = {{"folder", (project_ / "src").string()}, {"appKind", "claude-cli"}, {"profileId", personal["id"]}};
    testing::write_file(bindings, json{{"folders", link_last ? json::array({by_real, by_link}) : json::array({by_link, by_real})},
                                       {"defaults", json::object()}}
                                      .dump());
    EXPECT_EQ(in(project_ / "src", {"which", "--short", "claude-cli"}).out, link_last ? "Work\n" : "Personal\n");
  }
}

// The edit dialog's side of bindings: list, bind a chosen folder, remove one binding (even
// of a folder that is gone) without touching another profile's at the same place.
TEST_F(TerminalWorkflow, ThePageListsBindsAndUnbindsAProfilesFolders) {
  const json work = create("claude-cli", "Work");
  create("codex-cli", "Acme");
  const fs::path old = env_.home() / "old-client";
  fs::create_directories(old);
  ASSERT_EQ(in(old, {"bind", "Work"}).exit_code, 0);
  ASSERT_EQ(in(project_, {"bind", "codex-cli/Acme"}).exit_code, 0);
  fs::remove(old);

  auto r = env_.ctl("bind_folder", json{{"id", work["id"]}, {"folder", project_.string()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const json listed = json::array({{{"folder", old.string()}, {"exists", false}}, {{"folder", project_.string()}, {"exists", true}}});
  EXPECT_EQ(r.value(), listed);
  EXPECT_EQ(env_.ctl("folder_bindings", json{{"id", work["id"]}}).value(), listed);

  r = env_.ctl("unbind_folder", json{{"id", work["id"]}, {"folder", old.string()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.value(), json::array({{{"folder", project_.string()}, {"exists", true}}}));
  ASSERT_EQ(env_.ctl("unbind_folder", json{{"id", work["id"]}, {"folder", project_.string()}}).exit_code, 0);
  // Acme's binding of the same folder stays.
  EXPECT_EQ(in(project_, {"which", "--short", "codex-cli"}).out, "Acme\n");

  const std::pair<json, std::string> refused[] = {
      {json{{"id", work["id"]}, {"folder", "relative/dir"}}, "choose a folder by its full path"},
      {json{{"id", work["id"]}, {"folder", (env_.home() / "missing").string()}}, "is not a folder"},
  };
  for (const auto& [args, text] : refused) {
    r = env_.ctl("bind_folder", args);
    EXPECT_NE(r.exit_code, 0) << args.dump();
    EXPECT_NE((r.out + r.err).find(text), std::string::npos) << r.out << r.err;
  }
  r = env_.ctl("unbind_folder", json{{"id", work["id"]}, {"folder", project_.string()}});
  EXPECT_NE((r.out + r.err).find("this profile is not bound to ~/work/acme"), std::string::npos) << r.out << r.err;
}

TEST_F(TerminalWorkflow, EnvSetsTheVariableForOneShellOnly) {
  const json work = create("claude-cli", "Work");
  create("claude", "Desktop");
  // One shell evaluates the lines and starts the tool; a second shell started after it
  // does not see the variable.
  auto r = testing::as_ctl_result(platform::run_capture(
      "/bin/sh", {"-c", "eval \"$(\"$0\" env Work)\" && claude && printf '%s' \"$CLAUDE_CONFIG_DIR\"", VELMORA_CTL}, true));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, home_of(work, "claude-home"));
  EXPECT_EQ(ran(), home_of(work, "claude-home") + "|unset");
  r = testing::as_ctl_result(platform::run_capture("/bin/sh", {"-c", "claude"}, true));
  EXPECT_EQ(ran(), "unset|unset");
  r = testing::as_ctl_result(platform::run_capture(
      "/bin/sh", {"-c", "export CODEX_HOME=x; eval \"$(\"$0\" env --unset)\"; printf '%s' \"${CODEX_HOME-gone}\"", VELMORA_CTL}, true));
  EXPECT_EQ(r.out, "gone");

  // The other shells' forms; a desktop profile and an unknown shell are refused.
  // Console sign-ins (ANTHROPIC_CONFIG_DIR) stay with the profile in every shell.
  const std::string home = home_of(work, "claude-home");
  EXPECT_EQ(env_.ctl_raw({"env", "Work"}).out,
            "export CLAUDE_CONFIG_DIR='" + home + "'\nexport ANTHROPIC_CONFIG_DIR='" + home + "/anthropic'\n");
  EXPECT_EQ(env_.ctl_raw({"env", "Work", "--shell", "fish"}).out,
            "set -gx CLAUDE_CONFIG_DIR '" + home + "'\nset -gx ANTHROPIC_CONFIG_DIR '" + home + "/anthropic'\n");
  EXPECT_EQ(env_.ctl_raw({"env", "Work", "--shell", "powershell"}).out,
            "$env:CLAUDE_CONFIG_DIR = '" + home + "'\n$env:ANTHROPIC_CONFIG_DIR = '" + home + "/anthropic'\n");
  EXPECT_EQ(env_.ctl_raw({"env", "--unset"}).out, "unset CLAUDE_CONFIG_DIR\nunset ANTHROPIC_CONFIG_DIR\nunset CODEX_HOME\n");
  EXPECT_EQ(env_.ctl_raw({"env", "Desktop"}).exit_code, 2);
  EXPECT_EQ(env_.ctl_raw({"env", "Work", "--shell", "tcsh"}).exit_code, 2);
}

// A variable such as ANTHROPIC_AUTH_TOKEN where the tool starts wins over the profile's own
// login: run and env name it on stderr, the list and Diagnostics show it, and it stays set.
TEST_F(TerminalWorkflow, AVariableThatOverridesTheLoginIsNamedAndLeftAlone) {
  const json work = create("claude-cli", "Work");
  create("codex-cli", "Acme");
  create("claude", "Desktop");
  ScopedEnv a("ANTHROPIC_API_KEY", ""), b("ANTHROPIC_AUTH_TOKEN", "tok"), c("CLAUDE_CODE_OAUTH_TOKEN", std::nullopt);
  ScopedEnv d("OPENAI_API_KEY", std::nullopt), e("CODEX_API_KEY", "k");

  auto r = env_.ctl_raw({"run", "Work"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "[velmora] ANTHROPIC_AUTH_TOKEN is set in this environment and overrides the login of profile Work\n");
  EXPECT_EQ(ran(), home_of(work, "claude-home") + "|unset");
  r = env_.ctl_raw({"env", "Acme"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "[velmora] CODEX_API_KEY is set in this environment and overrides the login of profile Acme\n");
  EXPECT_EQ(r.out.find("CODEX_API_KEY"), std::string::npos) << "never unset by Velmora: " << r.out;

  const json listed = env_.ctl("list_profiles").value();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["loginOverride"], "ANTHROPIC_AUTH_TOKEN");
  EXPECT_EQ(listed[1]["loginOverride"], "CODEX_API_KEY");
  EXPECT_FALSE(listed[2].contains("loginOverride"));  // desktop kinds have no such login
  EXPECT_EQ(
      env_.ctl("diagnostics").value()["loginOverrides"],
      json::parse(
          R"([{"appKind": "claude-cli", "variable": "ANTHROPIC_AUTH_TOKEN"}, {"appKind": "codex-cli", "variable": "CODEX_API_KEY"}])"));

  // Gone (or empty) again: nothing is said, and the rows say null.
  ScopedEnv b2("ANTHROPIC_AUTH_TOKEN", std::nullopt), e2("CODEX_API_KEY", "");
  r = env_.ctl_raw({"run", "Work"});
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(env_.ctl("list_profiles").value()[0]["loginOverride"].is_null());
  EXPECT_EQ(env_.ctl("diagnostics").value()["loginOverrides"], json::array());
}

TEST_F(TerminalWorkflow, EnvQuotesAFolderThatCarriesShellSyntax) {
  create("claude-cli", "Work");
  // A hand-edited data folder with a quote, a dollar and a backslash in its name.
  const fs::path odd = env_.home() / "it's $HOME \\ `x`";
  json list = json::parse(testing::read_file(env_.profiles_json()));
  list[0]["dataDir"] = odd.string();
  testing::write_file(env_.profiles_json(), list.dump(2));
  auto r = testing::as_ctl_result(
      platform::run_capture("/bin/sh", {"-c", "eval \"$(\"$0\" env Work)\" && printf '%s' \"$CLAUDE_CONFIG_DIR\"", VELMORA_CTL}, true));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, (odd / "claude-home").string());
}

// A hand-edited name with terminal controls (a title change, a bell, a line break, a C1
// CSI) is printed escaped by every terminal command, above all `which --short` that a shell
// prompt shows.
TEST_F(TerminalWorkflow, ControlCharactersInNamesNeverReachTheTerminalRaw) {
  const json work = create("claude-cli", "Work");
  ASSERT_EQ(in(project_, {"bind", "Work"}).exit_code, 0);
  const std::string odd =
      "Wo\x1b]0;owned\x07rk\n\xc2\x9b"
      "2J\x7f";
  json list = json::parse(testing::read_file(env_.profiles_json()));
  list[0]["name"] = odd;
  testing::write_file(env_.profiles_json(), list.dump(2));
  // Raw controls: anything below a space but the line ends, DEL, and U+0080..U+009F.
  auto raw_control = [](const std::string& text) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if ((c < 0x20 && c != '\n') || c == 0x7F) return i;
      if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
          static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        return i;
    }
    return std::nullopt;
  };
  const std::string shown = "Wo\\x1b]0;owned\\x07rk\\x0a\\u{9b}2J\\x7f";
  EXPECT_EQ(in(project_, {"which", "--short", "claude-cli"}).out, shown + "\n");
  const std::vector<std::string> commands[] = {
      {"which"},
      {"which", "claude-cli"},
      {"run", "--names"},
      {"default", "claude-cli", work["id"].get<std::string>()},
      {"default", "claude-cli"},
      {"shared-status", work["id"].get<std::string>()},
      {"bind", work["id"].get<std::string>()},
      {"run", "no such \x1b[2J profile"},
      {"env", "no such \x1b[2J profile"},
  };
  // The JSON commands too: the same name, escaped as JSON, reads back whole.
  const auto listed = in(project_, {"list_profiles"});
  EXPECT_FALSE(raw_control(listed.out)) << listed.out;
  EXPECT_EQ(json::parse(listed.out)[0]["name"], odd);
  for (const auto& args : commands) {
    const auto r = in(project_, args);
    EXPECT_FALSE(raw_control(r.out + r.err)) << args[0] << ": " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(args.back().starts_with("no such") ? "no such \\x1b[2J profile" : shown), std::string::npos)
        << args[0] << ": " << r.out << r.err;
  }
}

// A shell whose current folder was removed: which, bind, unbind and run without a folder say
// so and exit 2 instead of aborting; given a profile or a folder, they need none.
TEST_F(TerminalWorkflow, ARemovedCurrentFolderIsAClearErrorNotACrash) {
  create("claude-cli", "Work");
  const fs::path gone = env_.home() / "gone";
  auto in_removed = [&](const std::vector<std::string>& args) {
    fs::create_directories(gone);
    std::vector<std::string> argv{"-c", "cd \"$1\" && rmdir \"$1\" && shift && exec \"$@\"", "sh", gone.string(), VELMORA_CTL};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::as_ctl_result(platform::run_capture("/bin/sh", argv, true));
  };
  const std::vector<std::string> refused[] = {{"which"}, {"which", "--short"}, {"which", "claude-cli"}, {"bind", "Work"}, {"unbind"},
                                              {"run"},   {"run", "claude-cli"}};
  for (const auto& args : refused) {
    const auto r = in_removed(args);
    const bool prompt = args.size() == 2 && args[1] == "--short";
    EXPECT_EQ(r.exit_code, prompt ? 1 : 2) << args[0] << ": " << r.err;
    if (prompt) {
      EXPECT_EQ(r.out + r.err, "");  // a prompt shows nothing
      continue;
    }
    EXPECT_EQ(r.err, "velmoractl: the current folder no longer exists: change to a folder that does, or name one\n") << args[0];
  }
  const auto named = in_removed({"which", "claude-cli", env_.home().string()});  // a folder given: the usual answer
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_EQ(named.err.find("current folder"), std::string::npos) << named.err;
  EXPECT_EQ(in_removed({"bind", "Work", project_.string()}).exit_code, 0);
  const auto r = in_removed({"run", "Work"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// PowerShell ends a single-quoted string at any of five quote marks, not only the ASCII one:
// a data folder named with the others must stay one value, never run as commands.
TEST_F(TerminalWorkflow, EnvQuotesEveryPowerShellQuoteMark) {
  create("claude-cli", "Work");
  const fs::path odd = env_.home() / "x' \u2018 \u2019 \u201A \u201B\u2019; Write-Output INJECTED; \u2018 $HOME `n";
  json list = json::parse(testing::read_file(env_.profiles_json()));
  list[0]["dataDir"] = odd.string();
  testing::write_file(env_.profiles_json(), list.dump(2));
  const auto lines = env_.ctl_raw({"env", "Work", "--shell", "powershell"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  const std::string quoted = env_.home().string() +
                             "/x'' \u2018\u2018 \u2019\u2019 \u201A\u201A \u201B\u201B\u2019\u2019; Write-Output INJECTED; \u2018\u2018 "
                             "$HOME `n/claude-home";
  EXPECT_EQ(lines.out, "$env:CLAUDE_CONFIG_DIR = '" + quoted + "'\n$env:ANTHROPIC_CONFIG_DIR = '" + quoted + "/anthropic'\n");
  const std::string pwsh = VELMORA_PWSH;
  if (pwsh.empty()) GTEST_SKIP() << "pwsh is not installed (tools/install-deps.sh installs it when dotnet is there); checked as text only";
  // PowerShell's own start-up stays off the network.
  const testing::ScopedEnv telemetry("POWERSHELL_TELEMETRY_OPTOUT", "1"), update_check("POWERSHELL_UPDATECHECK", "Off"),
      dotnet("DOTNET_CLI_TELEMETRY_OPTOUT", "1");
  auto r = testing::as_ctl_result(
      platform::run_capture(pwsh,
                            {"-NoProfile", "-NonInteractive", "-Command",
                             lines.out + "[Console]::Out.Write($env:CLAUDE_CONFIG_DIR + '|' + $env:ANTHROPIC_CONFIG_DIR)"},
                            true));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, (odd / "claude-home").string() + "|" + (odd / "claude-home" / "anthropic").string());
}

}  // namespace
}  // namespace velmora
