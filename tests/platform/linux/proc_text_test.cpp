// The /proc readers on texts the kernel could give, without real processes.
#include "platform/linux/proc_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::platform {
namespace {

TEST(ProcText, StatLineGivesStateAndParentAfterTheLastParenthesis) {
  struct Case {
    std::string stat;
    bool ok;
    char state;
    std::uint32_t ppid;
  };
  const Case cases[] = {
      {"42 (claude) S 1 42 42 0 -1", true, 'S', 1},
      {"7 (a) b) c) Z 99 1 1", true, 'Z', 99},  // a name holding ") " twice
      {"7 (x) R 4294967295 0", true, 'R', 4294967295U},
      {"7 (x) R 4294967296 0", false, 0, 0},  // more than a parent id can be
      {"7 (x) R 99999999999999999999999 0", false, 0, 0},
      {"7 (x) S ", false, 0, 0},
      {"7 (x) S", false, 0, 0},
      {"7 (x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    char state = 0;
    std::uint32_t ppid = 0;
    EXPECT_EQ(linux_text::parse_proc_stat(c.stat, state, ppid), c.ok) << c.stat;
    if (c.ok) {
      EXPECT_EQ(state, c.state) << c.stat;
      EXPECT_EQ(ppid, c.ppid) << c.stat;
    }
  }
}

TEST(ProcText, StartTimeIsField22CountedAfterTheName) {
  const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ";  // fields 4 to 21
  const struct {
    std::string stat;
    std::optional<std::uint64_t> start;
  } cases[] = {
      {"7 (x) S 1" + tail.substr(2) + "123456 4096 9", 123456},
      {"7 (a) b) 1 2 3) S 1" + tail.substr(2) + "42 4096", 42},  // a name that looks like fields
      {"7 (x) S 1 0 0", std::nullopt},
      {"7 (x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(linux_text::proc_stat_start_time(c.stat), c.start) << c.stat;
  // This process's own line: a number, and the same one twice.
  const auto self = platform::process_start_time(platform::current_process_id());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(platform::process_start_time(platform::current_process_id()), self);
}

TEST(ProcText, RecordSplitsArgumentsAndKeepsTheExecutable) {
  using namespace std::string_literals;
  const auto r = process_record_from_proc(9, "/usr/bin/less\0/p/claude_desktop_config.json\0\0"s, "9 (less) S 8", "/usr/bin/less");
  EXPECT_EQ(r, ProcessRecord(9, 8, "/usr/bin/less /p/claude_desktop_config.json", {"/usr/bin/less", "/p/claude_desktop_config.json"},
                             "/usr/bin/less"));
  // An unreadable stat line leaves no parent; invalid UTF-8 is replaced, never kept.
  const auto odd = process_record_from_proc(3, "a\xff\0b"s, "garbage", "");
  EXPECT_EQ(odd, ProcessRecord(3, 0, "a\xEF\xBF\xBD b", {"a\xEF\xBF\xBD", "b"}, ""));
}

}  // namespace
}  // namespace velmora::platform
