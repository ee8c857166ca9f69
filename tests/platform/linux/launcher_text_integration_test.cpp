// The Linux wrapper texts run by a real shell: every hostile value must come back as one
// literal word, and a generated script must start its program with exactly what it holds.
#include "platform/linux/launcher_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/launch_fixtures.h"

namespace velmora::platform::linux_text {
namespace {

namespace fs = std::filesystem;
using velmora::testing::hostile_values;

TEST(ShQuote, ShellReadsEveryValueBackUnchanged) {
  velmora::testing::TempHome dir;
  for (const std::string& v : hostile_values(dir.root())) {
    auto r = run_capture("/bin/sh", {"-c", "printf %s " + sh_quote(v)});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->exit_code, 0) << v;
    EXPECT_EQ(r->out, v);
  }
}

// Runs the generated script for real: the folders are made, the variable and arguments
// arrive byte for byte, and no injected command runs.
TEST(ScriptText, HostileValuesRunLiterally) {
  velmora::testing::TempHome dir;
  const fs::path recorder = velmora::testing::write_recorder(dir.root() / "rec");
  for (const std::string& v : hostile_values(dir.root())) {
    if (v.empty()) continue;
    SCOPED_TRACE(v);
    const fs::path data = dir.root() / "data" / fs::path(velmora::testing::as_file_name(v));
    const fs::path out = dir.root() / "out";
    fs::remove(out);
    WrapperScript s{data.string(), std::string("CODEX_HOME"), (data / "CodexHome").string(), recorder.string(), true};
    // The second variable and the start folder carry the same hostile text.
    const fs::path start = dir.root() / "start" / fs::path(velmora::testing::as_file_name(v));
    fs::create_directories(start);
    s.more_vars = {{"ANTHROPIC_CONFIG_DIR", v}};
    s.start_dir = start.string();
    auto text = script_text(s);
    ASSERT_TRUE(text);
    const fs::path script = dir.root() / "launch.sh";
    ASSERT_TRUE(write_wrapper_script(script, *text));
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms(0755));
    auto r = run_capture(script, {});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_TRUE(fs::is_directory(data / "CodexHome"));
    const auto rec = velmora::testing::read_record(dir.root() / "rec.out");
    ASSERT_EQ(rec.args.size(), 1U);
    EXPECT_EQ(rec.args[0], "--user-data-dir=" + data.string());
    EXPECT_EQ(rec.env_value("CODEX_HOME"), (data / "CodexHome").string());
    EXPECT_EQ(rec.env_value("ANTHROPIC_CONFIG_DIR"), v);
    EXPECT_EQ(rec.cwd, fs::canonical(start).string());
    EXPECT_FALSE(velmora::testing::injection_ran(dir.root()));
  }
  // A start folder that is gone: the script stops before the program.
  const fs::path out = dir.root() / "rec.out";
  fs::remove(out);
  WrapperScript gone{(dir.root() / "d").string(), std::string("CODEX_HOME"), (dir.root() / "d" / "h").string(), recorder.string(), false};
  gone.start_dir = (dir.root() / "no such folder").string();
  const fs::path script = dir.root() / "gone.sh";
  ASSERT_TRUE(write_wrapper_script(script, script_text(gone).value()));
  auto r = run_capture(script, {});
  ASSERT_TRUE(r);
  EXPECT_NE(r->exit_code, 0);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace velmora::platform::linux_text
