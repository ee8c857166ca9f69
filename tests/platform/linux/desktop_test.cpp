// Desktop entries written by create_shortcut and started by open_launcher through GIO:
// the target must receive exactly the arguments given, in the working folder given, and
// nothing else may run. Also the address check of open_url.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "support/launch_fixtures.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using namespace velmora::testing;

std::vector<std::string> utf8_hostile(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& v : hostile_values(dir))
    if (shortcut_can_hold(v)) out.push_back(v);
  return out;
}

TEST(Shortcut, EntryStartsTargetWithExactArgumentsInItsFolder) {
  ScratchDir dir;
  // The target and the folder carry reserved characters themselves.
  const fs::path recorder = write_recorder(dir.path() / "bin $x 'q' 100%" / "rec");
  const fs::path work = dir.path() / "work \"dir\" `w`";
  fs::create_directories(work);
  const auto args = utf8_hostile(dir.path());
  const fs::path entry = dir.path() / "apps" / "Claude - it's.desktop";
  fs::create_directories(entry.parent_path());

  ASSERT_TRUE(create_shortcut(entry, {recorder, args, work, 1, "Velmora \u2014 Claude Desktop (it's)", false}));
  auto opened = open_launcher(entry);
  ASSERT_TRUE(opened) << opened.error().message();

  const Record rec = read_record(recorder.string() + ".out");
  EXPECT_EQ(rec.args, args);
  EXPECT_EQ(rec.cwd, work.string());
  EXPECT_FALSE(injection_ran(dir.path()));
}

TEST(Shortcut, ReplacesAnExistingEntry) {
  ScratchDir dir;
  const fs::path entry = dir.path() / "x.desktop";
  write_file_mode(entry, "[Desktop Entry]\nName=old\nExec=/bin/false\n");
  ASSERT_TRUE(create_shortcut(entry, {"/bin/true", {"a"}, dir.path(), 1, "new", false}));
  const std::string text = slurp(entry);
  EXPECT_EQ(text.find("old"), std::string::npos);
  EXPECT_EQ(text.find("[Desktop Entry]"), text.rfind("[Desktop Entry]"));
  EXPECT_NE(text.find("Name=new\n"), std::string::npos);
}

TEST(Shortcut, ValueThatIsNotUtf8IsRefusedWithAMessage) {
  ScratchDir dir;
  auto st = create_shortcut(dir.path() / "x.desktop", {"/bin/true", {"--user-data-dir=/p/\xff"}, dir.path(), 1, "d", false});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::Message);
  EXPECT_NE(st.error().message().find("UTF-8"), std::string::npos);
}

TEST(OpenLauncher, UnusableEntryIsAnIoError) {
  ScratchDir dir;
  const fs::path missing = dir.path() / "none.desktop";
  const fs::path no_program = dir.path() / "gone.desktop";
  write_file_mode(no_program, "[Desktop Entry]\nType=Application\nName=x\nExec=\"" + (dir.path() / "gone").string() + "\"\n");
  for (const fs::path& p : {missing, no_program}) {
    auto st = open_launcher(p);
    ASSERT_FALSE(st) << p;
    EXPECT_EQ(st.error().kind(), AppError::Kind::Io);
  }
}

// A terminal entry (console tools) runs its command in the terminal Velmora picks, here a
// stand-in named by $TERMINAL; the hop script sets the variable and starts the tool.
TEST(OpenLauncher, TerminalEntryRunsThroughTheScriptInTheTerminal) {
  ScratchDir dir;
  const fs::path term = write_stand_in_terminal(dir.path() / "term");
  ScopedEnv terminal("TERMINAL", term.string());
  const fs::path tool = write_recorder(dir.path() / "bin" / "claude");
  const std::string data = (dir.path() / "data \"$(touch x)\" it's").string();
  const std::string home = data + "/claude-home";

  auto text = launcher_script_text({data, std::string("CLAUDE_CONFIG_DIR"), home, tool.string(), false});
  ASSERT_TRUE(text);
  const fs::path script = dir.path() / "apps" / "Claude CLI - a & b.sh";
  fs::create_directories(script.parent_path());
  ASSERT_TRUE(write_launcher_script(script, *text));
  const auto runner = script_runner(script);
  const std::string name = "Velmora \u2014 Claude Code (CLI) (a & b \"q\")";
  const fs::path entry = dir.path() / "apps" / "Claude CLI - a & b.desktop";
  ASSERT_TRUE(create_shortcut(entry, {runner.program, runner.args, script.parent_path(), 1, name, true}));
  ASSERT_TRUE(open_launcher(entry));

  const Record shell = read_record(dir.path() / "term" / "term.out");
  ASSERT_GE(shell.args.size(), 3U);
  EXPECT_EQ(shell.args[0], "-T");
  EXPECT_EQ(shell.args[1], name);
  const Record rec = read_record(tool.string() + ".out");
  EXPECT_TRUE(rec.args.empty());
  EXPECT_EQ(rec.env_value("CLAUDE_CONFIG_DIR"), home);
  EXPECT_EQ(rec.cwd, script.parent_path().string());
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST(OpenUrl, RefusesEverythingButWebAddresses) {
  const std::vector<std::string> refused{
      "", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "mailto:a@example.org", "/usr/bin/xterm",
      "http:/example.org", "https://", "https://example.org/a b", "https://example.org/\nfile:///x", "data:text/html,x",
  };
  for (const auto& url : refused) {
    auto st = open_url(url);
    ASSERT_FALSE(st) << url;
    EXPECT_EQ(st.error().message(), "refusing to open non-web address: " + url);
  }
}

}  // namespace
}  // namespace velmora::platform
