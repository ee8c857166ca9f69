// The Linux wrapper texts: every inserted value must stay one literal word for the shell
// and one literal argument for desktop-entry readers, whatever bytes it holds.
#include "platform/linux/launcher_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform::linux_text {
namespace {

// A single quote cannot be escaped inside single quotes, so each one closes the word, adds \' and
// opens it again: it's becomes 'it', \' and 's' joined together. An empty value still needs '' or
// the shell would drop the word.
TEST(ShQuote, KnownForms) {
  EXPECT_EQ(sh_quote(""), "''");
  EXPECT_EQ(sh_quote("plain"), "'plain'");
  EXPECT_EQ(sh_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(sh_quote("''"), "''\\'''\\'''");
}

// The folders are made before the program starts, "--" keeps a path that begins with a dash from
// being read as an option, and exec replaces the shell with the tool.
TEST(ScriptText, CommandLineToolScript) {
  WrapperScript s{"/d/it's", std::string("CLAUDE_CONFIG_DIR"), "/d/it's/claude-home", "/bin/claude", false};
  auto text = script_text(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "#!/bin/sh\n"
            "mkdir -p -- '/d/it'\\''s'\n"
            "mkdir -p -- '/d/it'\\''s/claude-home'\n"
            "CLAUDE_CONFIG_DIR='/d/it'\\''s/claude-home'\n"
            "export CLAUDE_CONFIG_DIR\n"
            "exec '/bin/claude'\n");
}

// Claude Code's Console sign-ins go with the profile, and the tool starts in the start
// folder; a folder that is gone stops the script rather than starting the tool elsewhere.
TEST(ScriptText, ConsoleToolGetsItsSecondVariableAndStartFolder) {
  WrapperScript s{"/d", std::string("CLAUDE_CONFIG_DIR"), "/d/claude-home", "/bin/claude", false};
  s.more_vars = {{"ANTHROPIC_CONFIG_DIR", "/d/claude-home/anthropic"}};
  // Single quotes stop the shell from running $(x), so only the apostrophe changes in the expected
  // cd line.
  s.start_dir = "/src/it's $(x)";
  EXPECT_EQ(script_text(s).value(),
            "#!/bin/sh\n"
            "mkdir -p -- '/d'\n"
            "mkdir -p -- '/d/claude-home'\n"
            "CLAUDE_CONFIG_DIR='/d/claude-home'\n"
            "export CLAUDE_CONFIG_DIR\n"
            "ANTHROPIC_CONFIG_DIR='/d/claude-home/anthropic'\n"
            "export ANTHROPIC_CONFIG_DIR\n"
            "cd -- '/src/it'\\''s $(x)' || exit 1\n"
            "exec '/bin/claude'\n");
  // A variable name stands unquoted before the equals sign, so quoting cannot protect it: "X; rm"
  // would end one command and begin another. Such a name must make the whole script fail.
  auto bad = s;
  bad.more_vars = {{"X; rm", "v"}};
  EXPECT_FALSE(script_text(bad));
  // Starting again from the good script leaves the NUL as the sole reason for the refusal.
  bad = s;
  // The explicit length keeps the NUL and the b after it; without it the string would end at "/a".
  bad.start_dir = std::string("/a\0b", 4);
  EXPECT_FALSE(script_text(bad));
}

// With the last field true, the data folder is passed as a switch. Switch and path share one pair
// of quotes, so the space in "/d/x y" does not split them.
TEST(ScriptText, DesktopAppScriptPassesTheSwitchAsOneWord) {
  WrapperScript s{"/d/x y", std::string("CODEX_HOME"), "/d/x y/CodexHome", "/opt/codex", true};
  auto text = script_text(s);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("exec '/opt/codex' '--user-data-dir=/d/x y'\n"), std::string::npos);
}

TEST(ScriptText, RefusesWhatCannotBeWritten) {
  // No variable is given here, so the NUL in the data folder alone causes the refusal.
  EXPECT_FALSE(script_text({std::string("a\0b", 3), std::nullopt, "", "/bin/x", false}));
  EXPECT_FALSE(script_text({"/d", std::string("X; rm"), "/d/h", "/bin/x", false}));
}

// The value goes between double quotes, with a backslash before each double quote, backquote,
// dollar sign and backslash. Percent is doubled instead, because readers of Exec take %u and the
// like as field codes: 100% is written 100%% and read back as 100%.
TEST(ExecQuote, ReservedCharactersAndPercent) {
  EXPECT_EQ(exec_quote("plain"), "\"plain\"");
  EXPECT_EQ(exec_quote("a\"b"), "\"a\\\"b\"");
  EXPECT_EQ(exec_quote("$HOME `x` \\"), "\"\\$HOME \\`x\\` \\\\\"");
  EXPECT_EQ(exec_quote("100%"), "\"100%%\"");
  EXPECT_EQ(exec_quote("%u"), "\"%%u\"");
}

// Spaces at either end become \s because key file readers strip blanks around a value; a space
// inside is left alone.
TEST(KeyfileEscape, StringEscapes) {
  EXPECT_EQ(keyfile_escape("a\\b"), "a\\\\b");
  EXPECT_EQ(keyfile_escape("a\nb\tc\rd"), "a\\nb\\tc\\rd");
  EXPECT_EQ(keyfile_escape(" edge "), "\\sedge\\s");
  EXPECT_EQ(keyfile_escape("in side"), "in side");
}

// Exec passes through two layers, argument quoting first and key file escaping second: "x" becomes
// \"x\" and then \\"x\\", while % is doubled just once. Name, Comment and Path get no argument
// quoting, so the backslash in A\B is merely doubled and "/w d" stays bare.
TEST(DesktopEntry, Layout) {
  ShortcutSpec spec{"/opt/Claude/claude", {"--user-data-dir=/p/100% \"x\""}, "/w d", 1, "Velmora \u2014 Claude Desktop (A\\B)", false};
  auto text = desktop_entry_text(spec);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Velmora \u2014 Claude Desktop (A\\\\B)\n"
            "Comment=Velmora \u2014 Claude Desktop (A\\\\B)\n"
            "Exec=\"/opt/Claude/claude\" \"--user-data-dir=/p/100%% \\\\\"x\\\\\"\"\n"
            "Path=/w d\n"
            "Terminal=false\n");
}

// A program path holding a percent sign moves out of the program position and becomes an argument
// of /bin/sh, where %% is read as one percent. The shell text is constant, exec "$0" "$@", with
// the path as $0 and the real arguments as $@, so no value is parsed as shell code. The doubled
// backslashes come from the two layers of escaping.
TEST(DesktopEntry, ProgramWithPercentGoesThroughAConstantHop) {
  auto text = desktop_entry_text({"/opt/100%/claude", {"a"}, "/w", 1, "d", false});
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"(Exec="/bin/sh" -c "exec \\"\\$0\\" \\"\\$@\\"" "/opt/100%%/claude" "a")"
                       "\n"),
            std::string::npos)
      << *text;
}

// Without a percent sign the program is started directly. In the hop, --hidden follows the path
// and so reaches the program through $@.
TEST(AutostartEntry, ProgramWithPercentGoesThroughTheSameHop) {
  EXPECT_NE(autostart_entry_text("/opt/velmora/velmora").find("Exec=\"/opt/velmora/velmora\" --hidden\n"), std::string::npos);
  const std::string text = autostart_entry_text("/opt/100%/velmora");
  EXPECT_NE(text.find(R"(Exec="/bin/sh" -c "exec \\"\\$0\\" \\"\\$@\\"" "/opt/100%%/velmora" --hidden)"
                      "\n"),
            std::string::npos)
      << text;
}

// The configuration is read back from the comment line the writer put there, with three outcomes:
// the path, an empty string for a command written without one, and nullopt for a script that is
// not a profile command. Callers must keep the last two apart.
TEST(ProfileCommandText, TheThirdLineNamesTheConfiguration) {
  const std::string text = profile_command_text("/opt/v/velmoractl", "id-1", "/home/u/.config/Velmora");
  EXPECT_EQ(text,
            "#!/bin/sh\n"
            "# Velmora profile command: Velmora rewrites and removes this file.\n"
            "# Velmora configuration: /home/u/.config/Velmora\n"
            "exec '/opt/v/velmoractl' run 'id-1' -- \"$@\"\n");
  EXPECT_EQ(profile_command_configuration(text), "/home/u/.config/Velmora");
  EXPECT_EQ(profile_command_configuration(profile_command_text("/opt/v/velmoractl", "id-1")), std::string());
  EXPECT_EQ(profile_command_configuration("#!/bin/sh\necho mine\n"), std::nullopt);
}

TEST(DesktopEntry, TerminalFlagAndRefusals) {
  ShortcutSpec cli{"/bin/sh", {"/w/x.sh"}, "/w", 1, "d", true};
  auto text = desktop_entry_text(cli);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Terminal=true\n"), std::string::npos);

  ShortcutSpec bad = cli;
  // Only the argument differs from the accepted entry above, so the refusal is due to the 0xff
  // byte.
  bad.args = {"/w/\xff.sh"};
  auto refused = desktop_entry_text(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace velmora::platform::linux_text
