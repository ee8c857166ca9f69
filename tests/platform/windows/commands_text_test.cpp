/*
 * Checks the commands built for listing and ending processes, finding tools, opening consoles and
 * revealing paths. Tool commands are compared as program, argument list and final line. Console
 * commands go further: the built invocation passes through console_command_line and then a model
 * of both interpreters, so the tests see which commands the inner one would really run. That
 * matters because a window title can hold arbitrary text, which is read twice by cmd.exe before it
 * is shown.
 */
#include "platform/windows/commands_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/cmd_model.h"

namespace velmora::win {
namespace {

using Args = std::vector<std::string>;

TEST(WinCommandsText, ToolVectorsAreExact) {
  struct Case {
    Invocation got;
    std::string program;
    Args args;
    std::string line;  // as CreateProcessW receives it
  };
  // The forced case uses 4294967295, the largest 32-bit value, so a process id printed through a
  // signed type would show up as -1.
  const std::vector<Case> cases = {
      {process_listing_invocation(),
       "powershell.exe",
       {"-NoProfile", "-NonInteractive", "-Command",
        "Get-CimInstance Win32_Process | Select-Object ProcessId,ParentProcessId,CommandLine | ConvertTo-Json -Compress"},
       "powershell.exe -NoProfile -NonInteractive -Command \"Get-CimInstance Win32_Process | Select-Object "
       "ProcessId,ParentProcessId,CommandLine | ConvertTo-Json -Compress\""},
      {taskkill_polite_invocation(4242), "taskkill.exe", {"/PID", "4242"}, "taskkill.exe /PID 4242"},
      {taskkill_forced_invocation(4294967295u), "taskkill.exe", {"/F", "/T", "/PID", "4294967295"}, "taskkill.exe /F /T /PID 4294967295"},
      {where_invocation("claude"), "where", {"claude"}, "where claude"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.program, c.program);
    EXPECT_EQ(c.got.args, c.args);
    // The line is checked as well as the arguments because quoting happens only in this step: the
    // PowerShell pipeline holds spaces and must arrive as one quoted argument.
    EXPECT_EQ(command_line(c.got).value(), c.line);
  }
}

TEST(WinCommandsText, OpenInTerminalAddsTheDoneSuffixAndKeepsTheWindow) {
  const auto inv = console_invocation("npm install -g @anthropic-ai/claude-code");
  EXPECT_EQ(inv.program, "cmd.exe");
  EXPECT_EQ(inv.args,
            (Args{"/C", "start", "", "cmd.exe", "/K", "npm install -g @anthropic-ai/claude-code & echo. & echo --- done --- & pause"}));

  // The outer interpreter only starts the console; the inner one runs four commands.
  const auto run = test::run_console_command_line(console_command_line(inv).value(), test::hostile_env());
  ASSERT_TRUE(run.started);
  // The & signs stay inside one /K argument until the inner interpreter splits them, which turns
  // the single text into four commands joined by three operators.
  EXPECT_EQ(run.inner.commands, (Args{"npm install -g @anthropic-ai/claude-code", "echo.", "echo --- done ---", "pause"}));
  EXPECT_EQ(run.inner.operators, (Args{"&", "&", "&"}));
}

TEST(WinCommandsText, TitledConsoleNamesTheWindowFirst) {
  const auto inv = titled_console_invocation("Velmora - Work", "\"C:\\c.cmd\"");
  EXPECT_EQ(inv.args,
            (Args{"/C", "start", "", "cmd.exe", "/K", "title Velmora - Work && \"C:\\c.cmd\" & echo. & echo --- done --- & pause"}));
  // The console's own title adds nothing.
  EXPECT_EQ(titled_console_invocation("Velmora", "npm -v").args, console_invocation("npm -v").args);
}

// Whatever a profile is called, its console runs exactly the title and the command (then
// the closing lines), and its title shows the name literally (double quotes removed, line
// breaks as one space).
TEST(WinCommandsText, HostileNamesNeverAddCommands) {
  struct Case {
    std::string name;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"a & calc", "a & calc"},
      {"a && calc || calc", "a && calc || calc"},
      {"a | calc", "a | calc"},
      {"a > C:\\out.txt < C:\\in.txt", "a > C:\\out.txt < C:\\in.txt"},
      {"(a) & (calc)", "(a) & (calc)"},
      {") & calc & (", ") & calc & ("},
      {"a\" & calc & \"", "a & calc & "},
      {"\"", ""},
      {"\"\"&&\"\"", "&&"},
      {"^", "^"},
      {"trailing^", "trailing^"},
      {"^&calc", "^&calc"},
      {"100%", "100%"},
      {"%PATH%", "%PATH%"},
      {"%X%", "%X%"},  // X expands to a quote and an ampersand if it ever reaches expansion
      {"%%X%%", "%%X%%"},
      {"!PATH! !X!", "!PATH! !X!"},
      {"line\r\ncalc", "line calc"},
      {"a\n\n& calc", "a & calc"},
      {"Work: main", "Work: main"},
      {"$(calc) `calc` 'q'", "$(calc) `calc` 'q'"},
      {"\xE4\xBB\x95\xE4\xBA\x8B caf\xC3\xA9", "\xE4\xBB\x95\xE4\xBA\x8B caf\xC3\xA9"},
  };
  const std::string exe = "C:\\Program Files (x86)\\n&m\\claude.cmd";
  for (const auto& c : cases) {
    EXPECT_EQ(console_title_name(c.name), c.title);
    // The raw name goes in here, not the result of console_title_name, so the removal of quotes
    // and line breaks must also happen on this path. The executable path has spaces, parentheses
    // and an & of its own, which its quotes must hold together.
    const auto inv = titled_console_invocation("Velmora - " + c.name, "\"" + exe + "\"");
    const auto line = console_command_line(inv);
    ASSERT_TRUE(line.has_value()) << c.name;
    const auto run = test::run_console_command_line(*line, test::hostile_env());
    ASSERT_TRUE(run.started) << *line;
    // Trimming covers the name that is a lone double quote: its title is empty, which leaves
    // "title Velmora - " with a space at the end.
    EXPECT_EQ(run.inner.commands,
              (Args{test::trim_spaces("title Velmora - " + c.title), "\"" + exe + "\"", "echo.", "echo --- done ---", "pause"}))
        << *line;
    // For every name the operators must be the same four. A fifth one, or another kind, would mean
    // that part of the name was read as syntax.
    EXPECT_EQ(run.inner.operators, (Args{"&&", "&", "&", "&"})) << *line;
  }
}

TEST(WinCommandsText, RevealSelectsFilesAndOpensFolders) {
  // For a file the path is quoted after "/select,", so the comma in "a,b" stays part of the path
  // and does not separate options.
  EXPECT_EQ(reveal_command_line("C:\\W\\Claude - a,b.lnk", false).value(), "explorer /select,\"C:\\W\\Claude - a,b.lnk\"");
  EXPECT_EQ(reveal_command_line("C:\\My Data\\p", true).value(), "explorer \"C:\\My Data\\p\"");
  // The quote after C:\a would close the quoted path early, and the rest would be read as further
  // Explorer options.
  const auto bad = reveal_command_line("C:\\a\" /e,C:\\b", false);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "path holds a double quote or NUL character: C:\\a\" /e,C:\\b");
}

}  // namespace
}  // namespace velmora::win
