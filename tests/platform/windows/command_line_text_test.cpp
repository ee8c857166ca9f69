/*
 * Checks how a program and its arguments become one Windows command line, for programs that split
 * the line themselves and for cmd.exe, which acts on operators and variables first. Exact strings
 * fix the spelling, while round trips send the result through the parsers of cmd_model.h and
 * compare what comes out with what went in. In the console cases an outer cmd.exe runs `start`,
 * and the text after /K must get past it intact to reach the inner one. Values that a line cannot
 * carry must yield an error.
 */
#include "platform/windows/command_line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/windows/cmd_model.h"

namespace velmora::win {
namespace {

using test::command_line_to_argv;

TEST(WinCommandLineText, QuotingFollowsMsvcRules) {
  // In these cases quotes appear only for an empty argument, a space or tab, or a double quote
  // inside. A run of n backslashes becomes 2n+1 before a literal quote and 2n before the closing
  // one. So a\"b, with n = 1, comes out with three backslashes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},            // no quotes needed, backslashes stay single
      {"C:\\a dir\\", "\"C:\\a dir\\\\\""},  // doubled before the closing quote
      {"a\\\"b", "\"a\\\\\\\"b\""},          // backslash before a quote: 2n+1
      {"\\\\server\\share", "\\\\server\\share"},
      {"PID eq 42", "\"PID eq 42\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(quote_argument(in), out) << in;
  // Passing true forces quotes round a value that needs none, and the last backslash must then be
  // doubled or it would escape the closing quote.
  EXPECT_EQ(quote_argument("C:\\x\\", true), "\"C:\\x\\\\\"");
}

TEST(WinCommandLineText, EveryArgumentReadsBackUnchanged) {
  const std::vector<std::string> args = {"",
                                         " ",
                                         "a b",
                                         "\"",
                                         "\\",
                                         "\\\\",
                                         "\\\"",
                                         "a\\\\\"b c",
                                         "end\\",
                                         "end \\",
                                         "end\\\\",
                                         "\"\"",
                                         "C:\\Program Files\\Velmora\\",
                                         "--user-data-dir=\"C:\\x y\\\"",
                                         "$(calc) `x` & | < > ^ % !",
                                         "caf\xC3\xA9 \xE6\x97\xA5",
                                         "new\nline",
                                         "\tlead"};
  Invocation inv{"C:\\Program Files\\tool.exe", args};
  const auto line = command_line(inv);
  ASSERT_TRUE(line.has_value());
  std::vector<std::string> expected{inv.program};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(command_line_to_argv(*line), expected) << *line;
}

TEST(WinCommandLineText, ProgramNameIsQuotedOnlyWhenNeededAndBadValuesAreRefused) {
  EXPECT_EQ(command_line({"taskkill.exe", {"/PID", "7"}}).value(), "taskkill.exe /PID 7");
  EXPECT_EQ(command_line({"C:\\a b\\x.exe", {}}).value(), "\"C:\\a b\\x.exe\"");

  // The program name is read by a simpler rule than the arguments, with no escape for a double
  // quote, so the only answer is an error.
  const auto quote_in_program = command_line({"C:\\a\"b.exe", {}});
  ASSERT_FALSE(quote_in_program.has_value());
  EXPECT_EQ(quote_in_program.error().message(), "program path holds a double quote: C:\\a\"b.exe");
  // The length of 3 keeps the NUL in the string, which a plain literal would cut to "a".
  EXPECT_FALSE(command_line({"x.exe", {std::string("a\0b", 3)}}).has_value());
}

TEST(WinCommandLineText, CmdLiteralEscapesEverySyntaxCharacter) {
  EXPECT_EQ(cmd_literal("a&b|c<d>e(f)g\"h%i!j^k"), "a^&b^|c^<d^>e^(f^)g^\"h^%i^!j^^k");
  EXPECT_EQ(cmd_literal("plain text 123 $ ` ' ; , ="), "plain text 123 $ ` ' ; , =");
}

TEST(WinCommandLineText, ConsoleCommandLineHandsTheInnerInterpreterTheTextUnchanged) {
  const std::vector<std::string> texts = {
      "npm install -g @openai/codex & echo. & echo --- done --- & pause",
      "\"C:\\Program Files (x86)\\A&B\\codex.cmd\" & pause",
      "echo 100% & echo %PATH% %X% !PATH! ^ (a) | more > out.txt < in.txt",
      "echo \"unbalanced",
      "title x && set \"V=C:\\a^b\" && \"C:\\c d\\e.exe\"",
  };
  for (const auto& text : texts) {
    const Invocation inv{"cmd.exe", {"/C", "start", "", "cmd.exe", "/K", text}};
    const auto line = console_command_line(inv);
    ASSERT_TRUE(line.has_value()) << text;
    const auto run = test::run_console_command_line(*line, test::hostile_env());
    ASSERT_TRUE(run.started) << *line;
    // An operator here would mean that the outer interpreter split the line at an & or | meant for
    // the inner one.
    EXPECT_TRUE(run.outer.operators.empty()) << *line;
    // The inner interpreter receives exactly the text (and parses it itself).
    EXPECT_EQ(run.outer.commands[0], "start \"\" cmd.exe /K \"" + text + "\"") << *line;
  }
}

TEST(WinCommandLineText, ConsoleCommandLineExactForm) {
  const Invocation inv{"cmd.exe", {"/C", "start", "", "cmd.exe", "/K", "npm i & pause"}};
  // The carets before both quotes keep the outer interpreter out of quoted mode, so it strips
  // every caret and passes on "npm i & pause" in plain quotes.
  EXPECT_EQ(console_command_line(inv).value(), "cmd.exe /C start \"\" cmd.exe /K ^\"npm i ^& pause^\"");
}

TEST(WinCommandLineText, ConsoleCommandLineRefusesLineBreaks) {
  for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3)}) {
    const auto line = console_command_line({"cmd.exe", {"/C", "start", "", "cmd.exe", "/K", bad}});
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error().message(), "a console command text cannot hold a line break or NUL character");
  }
}

}  // namespace
}  // namespace velmora::win
