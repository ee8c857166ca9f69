#include "platform/windows/wrapper_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/cmd_model.h"

namespace velmora::win {
namespace {

using Args = std::vector<std::string>;

const std::string kData = "C:\\Users\\me\\AppData\\Roaming\\Velmora\\Profiles\\codex\\0b1e";
const std::string kExe = "C:\\Users\\me\\AppData\\Local\\Programs\\codex\\codex.exe";

// The launch descriptions the wrapper engine hands over: a console tool with its home
// variable, a desktop application with or without one.
platform::WrapperScript console(std::string variable, std::string data, std::string home, std::string exe) {
  return {std::move(data), std::move(variable), std::move(home), std::move(exe), false};
}
platform::WrapperScript desktop(std::optional<std::string> variable, std::string data, std::string home, std::string exe) {
  return {std::move(data), std::move(variable), std::move(home), std::move(exe), true};
}

// The script follows the description it is given: the variable named there (and only when
// there is one), the switch only for a desktop application.
TEST(WinWrapperText, ScriptFollowsTheLaunchDescription) {
  struct Case {
    std::string what;
    platform::WrapperScript script;
    std::string after_data;  // the lines after the data folder's mkdir
  };
  const std::string start = "start \"\" \"" + kExe + "\" --user-data-dir=\"" + kData + "\"";
  const std::string run = "\"" + kExe + "\"";
  const std::vector<Case> cases = {
      {"console, CLAUDE_CONFIG_DIR", console("CLAUDE_CONFIG_DIR", kData, kData + "\\claude-home", kExe),
       "if not exist \"" + kData + "\\claude-home\" mkdir \"" + kData +
           "\\claude-home\"\r\n"
           "set \"CLAUDE_CONFIG_DIR=" +
           kData + "\\claude-home\"\r\n" + run + "\r\n"},
      {"console, CODEX_HOME", console("CODEX_HOME", kData, kData + "\\codex-home", kExe),
       "if not exist \"" + kData + "\\codex-home\" mkdir \"" + kData +
           "\\codex-home\"\r\n"
           "set \"CODEX_HOME=" +
           kData + "\\codex-home\"\r\n" + run + "\r\n"},
      {"desktop with a variable", desktop("CODEX_HOME", kData, kData + "\\CodexHome", kExe),
       "if not exist \"" + kData + "\\CodexHome\" mkdir \"" + kData +
           "\\CodexHome\"\r\n"
           "set \"CODEX_HOME=" +
           kData + "\\CodexHome\"\r\n" + start + "\r\n"},
      // A desktop application without a variable hops through a script only when its values
      // cannot go into a shortcut: it gets no home folder and no variable of another kind.
      {"desktop without a variable", desktop(std::nullopt, kData, "", kExe), start + "\r\n"},
      {"another variable name", console("OTHER_TOOL_HOME", kData, kData + "\\h", kExe),
       "if not exist \"" + kData + "\\h\" mkdir \"" + kData +
           "\\h\"\r\n"
           "set \"OTHER_TOOL_HOME=" +
           kData + "\\h\"\r\n" + run + "\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_text(c.script).value(), "@echo off\r\nif not exist \"" + kData + "\" mkdir \"" + kData + "\"\r\n" + c.after_data)
        << c.what;
  }
}

TEST(WinWrapperText, ScriptRefusesAVariableNameThatIsNotAnIdentifier) {
  for (const std::string name : {"", "A\" & calc & \"", "1X", "A B", "A=B"}) {
    const auto text = script_text(console(name, kData, kData + "\\h", kExe));
    ASSERT_FALSE(text.has_value()) << name;
    EXPECT_EQ(text.error().message(), "invalid environment variable name: " + name);
  }
}

TEST(WinWrapperText, ScriptHasNoByteOrderMarkAndOnlyCrLfLineEnds) {
  const std::string text = script_text(console("CLAUDE_CONFIG_DIR", "C:\\caf\xC3\xA9", "C:\\caf\xC3\xA9\\claude-home", kExe)).value();
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);  // UTF-8 as given
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r');
      ++lines;
    } else if (text[i] == '\r') {
      ASSERT_LT(i + 1, text.size());
      EXPECT_EQ(text[i + 1], '\n');
    }
  }
  EXPECT_EQ(lines, 6u);
}

// cmd reads script lines in the console code page: UTF-8 values need it switched first,
// and only then (ASCII scripts stay exactly as documented).
TEST(WinWrapperText, NonAsciiValuesSwitchTheConsoleToUtf8First) {
  struct Case {
    std::string data, home, exe;
    bool switched;
  };
  const std::vector<Case> cases = {
      {"C:\\P\\1", "C:\\P\\1\\claude-home", kExe, false},
      {"C:\\Users\\J\xC3\xBCrgen\\P\\1", "C:\\Users\\J\xC3\xBCrgen\\P\\1\\claude-home", kExe, true},
      {"C:\\P\\1", "C:\\P\\1\\claude-home", "C:\\\xE5\xB7\xA5\xE5\x85\xB7\\claude.cmd", true},
  };
  for (const auto& c : cases) {
    const std::string text = script_text(console("CLAUDE_CONFIG_DIR", c.data, c.home, c.exe)).value();
    const std::string head = c.switched ? "@echo off\r\nchcp 65001 >nul\r\n" : "@echo off\r\n";
    EXPECT_TRUE(text.starts_with(head + "if not exist \"" + c.data + "\" mkdir")) << text;
  }
}

// A batch file reads "%%" as "%" and expands any other "%": doubling keeps values literal.
TEST(WinWrapperText, PercentInValuesIsDoubled) {
  const std::string data = "C:\\100%\\%PATH%";
  const std::string home = data + "\\codex-home";
  const std::string exe = "C:\\tools%1\\codex.cmd";
  const std::string text = script_text(desktop("CODEX_HOME", data, home, exe)).value();
  EXPECT_EQ(text,
            "@echo off\r\n"
            "if not exist \"C:\\100%%\\%%PATH%%\" mkdir \"C:\\100%%\\%%PATH%%\"\r\n"
            "if not exist \"C:\\100%%\\%%PATH%%\\codex-home\" mkdir \"C:\\100%%\\%%PATH%%\\codex-home\"\r\n"
            "set \"CODEX_HOME=C:\\100%%\\%%PATH%%\\codex-home\"\r\n"
            "start \"\" \"C:\\tools%%1\\codex.cmd\" --user-data-dir=\"C:\\100%%\\%%PATH%%\"\r\n");
  // Read as a batch file would: every % must come in pairs, each pair one literal %.
  std::string read;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '%') << "lone % at " << i;
      ++i;
    }
    read += text[i];
  }
  EXPECT_NE(read.find("set \"CODEX_HOME=" + home + "\""), std::string::npos);
  EXPECT_NE(read.find("\"" + exe + "\""), std::string::npos);
}

TEST(WinWrapperText, ScriptKeepsOtherCmdCharactersInsideItsQuotes) {
  const std::string data = "C:\\A&B (x)^!\\p";
  const std::string home = data + "\\claude-home";
  const std::string text = script_text(console("CLAUDE_CONFIG_DIR", data, home, kExe)).value();
  const auto lines = std::vector<std::string>{"@echo off", "if not exist \"" + data + "\" mkdir \"" + data + "\"",
                                              "if not exist \"" + home + "\" mkdir \"" + home + "\"",
                                              "set \"CLAUDE_CONFIG_DIR=" + home + "\"", "\"" + kExe + "\""};
  std::string expected;
  for (const auto& l : lines) expected += l + "\r\n";
  EXPECT_EQ(text, expected);
  // Each line stays one command for cmd: the special characters are all inside quotes.
  for (const auto& l : lines) EXPECT_TRUE(test::cmd_parse(l).operators.empty()) << l;
}

TEST(WinWrapperText, ScriptRefusesValuesThatWouldEndTheirQuotesOrLines) {
  struct Case {
    std::string data, home, exe, message;
  };
  const std::vector<Case> cases = {
      {"C:\\p\" & calc & \"", "C:\\h", kExe,
       "cannot write a command script: the data directory holds a double quote, line break or NUL character: "
       "C:\\p\" & calc & \""},
      {"C:\\p", "C:\\h\r\ncalc", kExe,
       "cannot write a command script: the home path holds a double quote, line break or NUL character: C:\\h\r\ncalc"},
      {"C:\\p", "C:\\h", "C:\\e.exe\ncalc",
       "cannot write a command script: the executable path holds a double quote, line break or NUL character: "
       "C:\\e.exe\ncalc"},
  };
  for (const auto& c : cases) {
    const auto text = script_text(desktop("CODEX_HOME", c.data, c.home, c.exe));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), c.message);
  }
}

// Claude Code also gets its Console sign-in folder, and a console tool starts in its start
// folder; a folder that is gone stops the script rather than starting the tool elsewhere.
TEST(WinWrapperText, ConsoleToolGetsItsSecondVariableAndStartFolder) {
  const std::string home = kData + "\\claude-home";
  auto s = console("CLAUDE_CONFIG_DIR", kData, home, kExe);
  s.more_vars = {{"ANTHROPIC_CONFIG_DIR", home + "\\anthropic"}};
  s.start_dir = "C:\\src\\A&B (x) 100%";
  const std::string text = script_text(s).value();
  const std::string cd = "cd /d \"C:\\src\\A&B (x) 100%%\" || exit /b 1";
  EXPECT_EQ(text, "@echo off\r\nif not exist \"" + kData + "\" mkdir \"" + kData + "\"\r\nif not exist \"" + home + "\" mkdir \"" + home +
                      "\"\r\nset \"CLAUDE_CONFIG_DIR=" + home + "\"\r\nset \"ANTHROPIC_CONFIG_DIR=" + home + "\\anthropic\"\r\n" + cd +
                      "\r\n\"" + kExe + "\"\r\n");
  // cmd sees one cd with the folder as one quoted word, then only the intended "||".
  const auto parsed = test::cmd_parse(cd);
  EXPECT_EQ(parsed.operators, std::vector<std::string>{"||"});

  auto odd = s;
  odd.start_dir = "C:\\src\" & calc";
  EXPECT_EQ(script_text(odd).error().message(),
            "cannot write a command script: the start folder holds a double quote, line break or NUL character: C:\\src\" & calc");
  odd = s;
  odd.more_vars = {{"BAD NAME", "x"}};
  EXPECT_EQ(script_text(odd).error().message(), "invalid environment variable name: BAD NAME");
}

TEST(WinWrapperText, DataDirEndingInBackslashReachesTheAppIntact) {
  const std::string data = "C:\\Profiles\\work\\";
  const std::string text = script_text(desktop("CODEX_HOME", data, data + "CodexHome", kExe)).value();
  EXPECT_NE(text.find(" --user-data-dir=\"C:\\Profiles\\work\\\\\"\r\n"), std::string::npos);
  // What codex.exe reads from the line `start` hands it:
  EXPECT_EQ(test::command_line_to_argv("codex.exe --user-data-dir=\"C:\\Profiles\\work\\\\\""),
            (Args{"codex.exe", "--user-data-dir=" + data}));
}

// What -EncodedCommand hands PowerShell, read back: Base64 (RFC 4648) of UTF-16LE text, here
// ASCII only (a character outside it reads as '?').
std::string decoded_command(std::string_view base64) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : base64) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xffU));
    }
  }
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i + 1] == 0 && bytes[i] > 0 ? bytes[i] : '?');
  return text;
}

TEST(WinWrapperText, ShortcutScriptIsExact) {
  const std::string script = decoded_command(shortcut_encoded_command());
  EXPECT_EQ(script.size(), 238u);
  EXPECT_EQ(script,
            "\n$ws = New-Object -ComObject WScript.Shell\n$lnk = $ws.CreateShortcut($args[0])\n"
            "$lnk.TargetPath = $args[1]\n$lnk.Arguments = $args[2]\n$lnk.WorkingDirectory = $args[3]\n"
            "$lnk.WindowStyle = [int]$args[4]\n$lnk.Description = $args[5]\n$lnk.Save()\n");
  EXPECT_EQ(script.find('\r'), std::string_view::npos);
}

TEST(WinWrapperText, ShortcutEncodedCommandIsTheUtf16Base64OfTheScript) {
  // Computed separately (UTF-16LE of the script, RFC 4648 Base64).
  const std::string expected =
      "CgAkAHcAcwAgAD0AIABOAGUAdwAtAE8AYgBqAGUAYwB0ACAALQBDAG8AbQBPAGIAagBlAGMAdAAgAFcAUwBjAHIAaQBwAHQALgBT"
      "AGgAZQBsAGwACgAkAGwAbgBrACAAPQAgACQAdwBzAC4AQwByAGUAYQB0AGUAUwBoAG8AcgB0AGMAdQB0ACgAJABhAHIAZwBzAFsA"
      "MABdACkACgAkAGwAbgBrAC4AVABhAHIAZwBlAHQAUABhAHQAaAAgAD0AIAAkAGEAcgBnAHMAWwAxAF0ACgAkAGwAbgBrAC4AQQBy"
      "AGcAdQBtAGUAbgB0AHMAIAA9ACAAJABhAHIAZwBzAFsAMgBdAAoAJABsAG4AawAuAFcAbwByAGsAaQBuAGcARABpAHIAZQBjAHQA"
      "bwByAHkAIAA9ACAAJABhAHIAZwBzAFsAMwBdAAoAJABsAG4AawAuAFcAaQBuAGQAbwB3AFMAdAB5AGwAZQAgAD0AIABbAGkAbgB0"
      "AF0AJABhAHIAZwBzAFsANABdAAoAJABsAG4AawAuAEQAZQBzAGMAcgBpAHAAdABpAG8AbgAgAD0AIAAkAGEAcgBnAHMAWwA1AF0A"
      "CgAkAGwAbgBrAC4AUwBhAHYAZQAoACkACgA=";
  // Base64 turns every 3 bytes into 4 characters: 476 bytes make 159 groups, the last one padded
  // with a single =, which gives 636.
  EXPECT_EQ(expected.size(), 636u);
  EXPECT_EQ(shortcut_encoded_command(), expected);
}

TEST(WinWrapperText, ShortcutInvocationPassesValuesOnlyAsArguments) {
  // The path, arguments and description hold $(...) and quotes, which PowerShell would evaluate if
  // they were pasted into the script text. As arguments they stay plain data.
  const ShortcutFields f{"C:\\W\\codex\\Codex - $(calc) \"q\".lnk",
                         "C:\\Windows\\system32\\cmd.exe",
                         "/c \"\"C:\\W\\codex\\Codex - $(calc) -q-.cmd\"\"",
                         "C:\\W\\codex",
                         7,
                         "Velmora \xE2\x80\x94 Codex ($(calc) \"q\")"};
  const Invocation inv = shortcut_invocation(f);
  EXPECT_EQ(inv.program, "powershell.exe");
  // The values after -- keep the order in which the script reads them: path, target, arguments,
  // working folder, window style, description. The style travels as the text "7" and the script
  // converts it back with [int].
  EXPECT_EQ(inv.args, (Args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", shortcut_encoded_command(),
                            "--", f.path, f.target, f.arguments, f.working_dir, "7", f.description}));
  // And powershell.exe reads each value back unchanged from the command line.
  const auto argv = test::command_line_to_argv(command_line(inv).value());
  // Element 0 is the program name, which is not part of inv.args, so the comparison starts one
  // further on.
  EXPECT_EQ(Args(argv.begin() + 1, argv.end()), inv.args);
}

TEST(WinWrapperText, ShortcutArgumentTexts) {
  // This path has no space and is quoted all the same, so the form of the switch does not depend
  // on the folder's name.
  EXPECT_EQ(desktop_shortcut_arguments("C:\\P\\claude\\1"), "--user-data-dir=\"C:\\P\\claude\\1\"");
  EXPECT_EQ(desktop_shortcut_arguments("C:\\a \"b\""), "--user-data-dir=\"C:\\a \\\"b\\\"\"");
  // The doubled quotes are deliberate: the outer pair is for cmd.exe to remove, the inner pair
  // keeps the spaces in the path together.
  EXPECT_EQ(script_shortcut_arguments("C:\\W\\codex-cli\\Codex CLI - Work- main.cmd"),
            "/c \"\"C:\\W\\codex-cli\\Codex CLI - Work- main.cmd\"\"");
  // Claude reads back exactly the data directory, whatever it ends with or holds.
  for (const std::string data : {"C:\\P\\1", "C:\\P\\1\\", "C:\\a \"b\"", "C:\\x\\\"y\\\\", "D:\\"}) {
    EXPECT_EQ(test::command_line_to_argv("claude.exe " + desktop_shortcut_arguments(data)), (Args{"claude.exe", "--user-data-dir=" + data}))
        << data;
  }
  // cmd.exe /c drops the outer pair of quotes and runs the script path as one token.
  const auto run = test::cmd_run_text(script_shortcut_arguments("C:\\W\\A&B (1)\\Codex - x.cmd").substr(3), {});
  // substr(3) has cut off "/c ", since the model takes only the text after the switch. The & and
  // the parentheses must still be inside quotes once the outer pair is gone, or the path would
  // split into two commands.
  EXPECT_EQ(run.commands, Args{"\"C:\\W\\A&B (1)\\Codex - x.cmd\""});
}

TEST(WinWrapperText, ExitCodeText) {
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  // The form changes at the top bit: 2147483647 is the last code written in decimal, and
  // 0x80000000 the first in hexadecimal. Codes such as 0xC0000135 are Windows status values, which
  // are usually looked up in that form.
  const std::vector<Case> cases = {
      {0, "exit code: 0"},
      {1, "exit code: 1"},
      {2147483647u, "exit code: 2147483647"},
      {0x80000000u, "exit code: 0x80000000"},
      {0xC0000135u, "exit code: 0xC0000135"},
      {0xFFFFFFFFu, "exit code: 0xFFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_code_text(c.code), c.text);
}

TEST(WinWrapperText, ShortcutFailureMessages) {
  // The tool's output is trimmed at both ends and its invalid byte 0xFF becomes U+FFFD, so the
  // message stays on one line and is valid UTF-8.
  EXPECT_EQ(shortcut_exit_error(1, "\r\n  New-Object : Retrieving the COM class factory failed \xFF\r\n").message(),
            "powershell shortcut create exited with exit code: 1 (New-Object : Retrieving the COM class factory "
            "failed \xEF\xBF\xBD)");
  // With no output the parentheses remain, empty, and the exit code is the only clue.
  EXPECT_EQ(shortcut_exit_error(0xC0000135u, "").message(), "powershell shortcut create exited with exit code: 0xC0000135 ()");
  // This is the other kind of failure: PowerShell did not start, so there is no exit code and the
  // system's own error text takes its place.
  const AppError launch = powershell_launch_error("The system cannot find the file specified. (os error 2)");
  EXPECT_EQ(launch.kind(), AppError::Kind::Message);
  EXPECT_EQ(launch.message(), "powershell launch: The system cannot find the file specified. (os error 2)");
}

}  // namespace
}  // namespace velmora::win
