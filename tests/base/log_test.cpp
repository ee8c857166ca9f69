// The diagnostic lines: prefix, one line per call, escapes, and the log file beside standard
// error.
#include "base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Checks what log_line and log_unprefixed_line write to two places: standard error, replaced here
// by a capture that fills lines_, and an optional log file, read back as raw bytes. Both
// destinations are set through free functions and outlast a single call, so the fixture installs
// the capture before each test and resets both afterwards. Each test works in a folder of its own.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line arrives as a view and is copied into a string. The callback holds this, so TearDown
    // has to replace it before the fixture goes away.
    set_log_capture([this](std::string_view line) { lines_.emplace_back(line); });
    dir_ = fs::temp_directory_path() / ("velmora-log-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name can repeat from one run to the next, and a leftover log file would change
    // the expected contents.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The file is detached before its folder is removed, so later lines do not go there.
    set_log_file({});
    set_log_capture({});
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> lines_;
  fs::path dir_;
};

TEST_F(Log, EachCallIsOnePrefixedLineWithControlCharactersShownAsEscapes) {
  struct Case {
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"removed leftover /tmp/x", "[velmora] removed leftover /tmp/x\n"},
      {"", "[velmora] \n"},
      // A name from a hand-edited file cannot end the line early or forge a second one.
      {"Work\n[velmora] forged", "[velmora] Work\\x0a[velmora] forged\n"},
      {"title \x1b]0;owned\x07 tab\t cr\r del\x7f", "[velmora] title \\x1b]0;owned\\x07 tab\\x09 cr\\x0d del\\x7f\n"},
      {"c1 \xC2\x9B", "[velmora] c1 \\u{9b}\n"},
      {"bad \xFF byte", "[velmora] bad \xEF\xBF\xBD byte\n"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "[velmora] caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n"},
  };
  for (const auto& c : cases) {
    lines_.clear();
    log_line(c.text);
    // Stops here on failure, since the next check reads lines_[0].
    ASSERT_EQ(lines_.size(), 1U) << c.text;
    EXPECT_EQ(lines_[0], c.line);
  }
  lines_.clear();
  log_unprefixed_line("failed to initialize Velmora profile store: bad\nthing");
  EXPECT_EQ(lines_, std::vector<std::string>{"failed to initialize Velmora profile store: bad\\x0athing\n"});
}

TEST_F(Log, LinesAreAppendedToTheLogFileAsWellOnceItIsSet) {
  const fs::path file = dir_ / "velmora.log";
  log_line("before the file");
  { std::ofstream(file, std::ios::binary) << "[velmora] an earlier run\n"; }
  set_log_file(file);
  log_line("one");
  log_unprefixed_line("two\x1b");
  EXPECT_EQ(read_text(file), "[velmora] an earlier run\n[velmora] one\ntwo\\x1b\n");
  EXPECT_EQ(lines_.size(), 3U);  // standard error's side (captured) has every line
  // An empty path turns the file off again, while the capture goes on.
  set_log_file({});
  log_line("after");
  EXPECT_EQ(read_text(file), "[velmora] an earlier run\n[velmora] one\ntwo\\x1b\n");
}

TEST_F(Log, ALargeLogFileIsKeptAsOldAndANewOneStarted) {
  const fs::path file = dir_ / "velmora.log";
  const fs::path old = dir_ / "velmora.log.old";
  {
    std::ofstream(old, std::ios::binary) << "the oldest\n";
    std::ofstream(file, std::ios::binary) << "0123456789\n";
  }
  // The file holds ten digits and a newline, 11 bytes, so it equals the limit and stays. The size
  // is judged in this call: the next line adds 12 bytes and takes the file to 23 without a
  // rollover.
  set_log_file(file, 11);  // at the limit: kept as it is
  log_line("a");
  EXPECT_EQ(read_text(file), "0123456789\n[velmora] a\n");
  set_log_file(file, 11);  // past it: set aside, replacing the older copy
  log_line("b");
  EXPECT_EQ(read_text(old), "0123456789\n[velmora] a\n");
  EXPECT_EQ(read_text(file), "[velmora] b\n");
}

TEST_F(Log, ALogFileThatCannotBeOpenedLeavesStandardErrorWorking) {
  // The parent folder does not exist. It must not be created, and the failure must not cost the
  // caller the line.
  set_log_file(dir_ / "missing-folder" / "velmora.log");
  log_line("still shown");
  EXPECT_EQ(lines_, std::vector<std::string>{"[velmora] still shown\n"});
  EXPECT_FALSE(fs::exists(dir_ / "missing-folder"));
}

}  // namespace
}  // namespace velmora
