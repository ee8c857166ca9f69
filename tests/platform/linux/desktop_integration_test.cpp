// Desktop entries written by create_shortcut and started by open_wrapper through GIO:
// the target must receive exactly the arguments given, in the working folder given, and
// nothing else may run.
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

// Keeps only the hostile values that shortcut_can_hold accepts, in their order, so a single entry
// can carry all of them and the recorded arguments can be compared with the same list. A value
// that is not UTF-8 has its own refusal test below.
std::vector<std::string> utf8_hostile(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& v : hostile_values(dir))
    if (shortcut_can_hold(v)) out.push_back(v);
  return out;
}

TEST(Shortcut, EntryStartsTargetWithExactArgumentsInItsFolder) {
  // The recorder stands in for the target: open_wrapper starts it from the entry, and it leaves
  // its arguments and folder in a file named after itself plus ".out".
  TempHome dir;
  // The target and the folder carry reserved characters themselves.
  const fs::path recorder = write_recorder(dir.root() / "bin $x 'q' 100%" / "rec");
  // The entry holds this folder in its Path line, so quotes, backquotes and spaces have to survive
  // there as well as in Exec.
  const fs::path work = dir.root() / "work \"dir\" `w`";
  fs::create_directories(work);
  const auto args = utf8_hostile(dir.root());
  const fs::path entry = dir.root() / "apps" / "Claude - it's.desktop";
  fs::create_directories(entry.parent_path());

  ASSERT_TRUE(create_shortcut(entry, {recorder, args, work, 1, "Velmora \u2014 Claude Desktop (it's)", false}));
  auto opened = open_wrapper(entry);
  ASSERT_TRUE(opened) << opened.error().message();

  const Record rec = read_record(recorder.string() + ".out");
  EXPECT_EQ(rec.args, args);
  EXPECT_EQ(rec.cwd, work.string());
  EXPECT_FALSE(injection_ran(dir.root()));
}

TEST(Shortcut, ReplacesAnExistingEntry) {
  TempHome dir;
  const fs::path entry = dir.root() / "x.desktop";
  write_file_mode(entry, "[Desktop Entry]\nName=old\nExec=/bin/false\n");
  ASSERT_TRUE(create_shortcut(entry, {"/bin/true", {"a"}, dir.root(), 1, "new", false}));
  const std::string text = read_file(entry);
  EXPECT_EQ(text.find("old"), std::string::npos);
  // Equal first and last positions mean a single header. Had the new entry been appended to the
  // old 41 bytes, find would give 0 and rfind 41.
  EXPECT_EQ(text.find("[Desktop Entry]"), text.rfind("[Desktop Entry]"));
  EXPECT_NE(text.find("Name=new\n"), std::string::npos);
}

// The byte 0xff occurs in no UTF-8 text, so the value cannot be written to an entry and the whole
// shortcut is refused. The kind must be InvalidInput, not Io, because the argument is at fault and
// not the disk.
TEST(Shortcut, ValueThatIsNotUtf8IsRefusedAsInvalidInput) {
  TempHome dir;
  auto st = create_shortcut(dir.root() / "x.desktop", {"/bin/true", {"--user-data-dir=/p/\xff"}, dir.root(), 1, "d", false});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), AppError::Kind::InvalidInput);
  EXPECT_NE(st.error().message().find("UTF-8"), std::string::npos);
}

TEST(OpenWrapper, UnusableEntryIsAnIoError) {
  TempHome dir;
  const fs::path missing = dir.root() / "none.desktop";
  const fs::path no_program = dir.root() / "gone.desktop";
  // Apart from its program, which does not exist, this entry is in order, so the error comes from
  // the Exec line and not from a parse failure.
  write_file_mode(no_program, "[Desktop Entry]\nType=Application\nName=x\nExec=\"" + (dir.root() / "gone").string() + "\"\n");
  for (const fs::path& p : {missing, no_program}) {
    auto st = open_wrapper(p);
    ASSERT_FALSE(st) << p;
    EXPECT_EQ(st.error().kind(), AppError::Kind::Io);
  }
}

// A terminal entry (console tools) runs its command in the terminal Velmora picks, here a
// stand-in named by $TERMINAL; the hop script sets the variable and starts the tool.
TEST(OpenWrapper, TerminalEntryRunsThroughTheScriptInTheTerminal) {
  TempHome dir;
  const fs::path term = write_stand_in_terminal(dir.root() / "term");
  ScopedEnv terminal("TERMINAL", term.string());
  const fs::path tool = write_recorder(dir.root() / "bin" / "claude");
  // A shell that expanded this path instead of taking it literally would run touch, and the quotes
  // would break a carelessly quoted word.
  const std::string data = (dir.root() / "data \"$(touch x)\" it's").string();
  const std::string home = data + "/claude-home";

  // The last field is false, so the script starts the tool without a --user-data-dir switch; that
  // is why the recorded arguments must be empty further down.
  auto text = wrapper_script_text({data, std::string("CLAUDE_CONFIG_DIR"), home, tool.string(), false});
  ASSERT_TRUE(text);
  const fs::path script = dir.root() / "apps" / "Claude CLI - a & b.sh";
  fs::create_directories(script.parent_path());
  ASSERT_TRUE(write_wrapper_script(script, *text));
  const auto runner = script_runner(script);
  const std::string name = "Velmora \u2014 Claude Code (CLI) (a & b \"q\")";
  const fs::path entry = dir.root() / "apps" / "Claude CLI - a & b.desktop";
  // The entry starts the runner with the script among its arguments, and the true at the end asks
  // for a terminal.
  ASSERT_TRUE(create_shortcut(entry, {runner.program, runner.args, script.parent_path(), 1, name, true}));
  ASSERT_TRUE(open_wrapper(entry));

  const Record shell = read_record(dir.root() / "term" / "term.out");
  // Checked before indexing: the option, the title and at least one word of the command must be
  // there.
  ASSERT_GE(shell.args.size(), 3U);
  EXPECT_EQ(shell.args[0], "-T");
  EXPECT_EQ(shell.args[1], name);
  const Record rec = read_record(tool.string() + ".out");
  EXPECT_TRUE(rec.args.empty());
  EXPECT_EQ(rec.env_value("CLAUDE_CONFIG_DIR"), home);
  // The script has no start folder and so no cd line; the folder comes from the entry alone.
  EXPECT_EQ(rec.cwd, script.parent_path().string());
  // Nothing in the test creates this folder, so its presence shows that the script's mkdir ran
  // before the tool.
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

}  // namespace
}  // namespace velmora::platform
