/*
 * Checks how the text printed by two tools is turned into values: the JSON process listing from
 * PowerShell and the paths printed by `where`. Neither parser reports an error. A listing that
 * cannot be read gives an empty list, and a lookup that cannot be used gives no path. They treat
 * bad UTF-8 differently: the listing repairs it and keeps the record, while the lookup rejects the
 * whole output.
 */
#include "platform/windows/output_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::win {
namespace {

using Procs = std::vector<WinProcess>;

// Shape of a real `ConvertTo-Json -Compress` answer, System Idle Process and a process
// whose command line is withheld included.
constexpr std::string_view kRecordedListing =
    "[{\"ProcessId\":0,\"ParentProcessId\":0,\"CommandLine\":null},"
    "{\"ProcessId\":4,\"ParentProcessId\":0,\"CommandLine\":null},"
    "{\"ProcessId\":7312,\"ParentProcessId\":6120,\"CommandLine\":\"\\\"C:"
    "\\\\Users\\\\me\\\\AppData\\\\Local\\\\Programs\\\\claude\\\\claude.exe\\\" "
    "--user-data-dir=\\\"C:\\\\Users\\\\me\\\\AppData\\\\Roaming\\\\Velmora\\\\Profiles\\\\claude\\\\a1\\\"\"},"
    "{\"ProcessId\":7400,\"ParentProcessId\":7312,\"CommandLine\":\"\\\"C:"
    "\\\\Users\\\\me\\\\AppData\\\\Local\\\\Programs\\\\claude\\\\claude.exe\\\" --type=gpu-process\"}]\r\n";

TEST(WinOutputText, ParsesARecordedListingInOrder) {
  EXPECT_EQ(parse_win32_processes(kRecordedListing),
            (Procs{{7312, 6120,
                    "\"C:\\Users\\me\\AppData\\Local\\Programs\\claude\\claude.exe\" "
                    "--user-data-dir=\"C:\\Users\\me\\AppData\\Roaming\\Velmora\\Profiles\\claude\\a1\""},
                   {7400, 7312, "\"C:\\Users\\me\\AppData\\Local\\Programs\\claude\\claude.exe\" --type=gpu-process"}}));
}

TEST(WinOutputText, ProcessListingCases) {
  struct Case {
    std::string name;
    std::string out;
    Procs want;
  };
  // A record needs a non-empty command line and a process id that is an integer above 0; 12.5 and
  // 1e3 are numbers but not integers, so they fail. A bad parent id does not cost the record and
  // only becomes 0. Ids are cut to 32 bits before the test for 0: 4294967297 is 2^32 + 1 and
  // becomes 1, while 4294967296 becomes 0 and is dropped. A bad element is skipped alone, but
  // broken JSON loses everything, even the complete first record of the truncated case.
  const std::vector<Case> cases = {
      {"single object", "{\"ProcessId\":12,\"ParentProcessId\":3,\"CommandLine\":\"a.exe\"}", {{12, 3, "a.exe"}}},
      {"surrounding white space", " \r\n\t[{\"ProcessId\":12,\"ParentProcessId\":3,\"CommandLine\":\"a\"}]\r\n\r\n", {{12, 3, "a"}}},
      {"empty array", "[]", {}},
      {"empty output", "", {}},
      {"not json", "Get-CimInstance : Access denied", {}},
      {"truncated", "[{\"ProcessId\":12,\"ParentProcessId\":3,\"CommandLine\":\"a\"}", {}},
      {"scalar", "42", {}},
      {"string", "\"a.exe\"", {}},
      {"null command line dropped, others kept",
       "[{\"ProcessId\":1,\"ParentProcessId\":0,\"CommandLine\":null},{\"ProcessId\":2,\"ParentProcessId\":1,"
       "\"CommandLine\":\"b\"}]",
       {{2, 1, "b"}}},
      {"empty or missing command line",
       "[{\"ProcessId\":1,\"ParentProcessId\":0,\"CommandLine\":\"\"},{\"ProcessId\":2,\"ParentProcessId\":0}]",
       {}},
      {"command line not a string", "[{\"ProcessId\":1,\"ParentProcessId\":0,\"CommandLine\":5}]", {}},
      {"pid 0 dropped", "[{\"ProcessId\":0,\"ParentProcessId\":0,\"CommandLine\":\"idle\"}]", {}},
      {"non-numeric, negative, fractional or missing pid",
       "[{\"ProcessId\":\"12\",\"CommandLine\":\"a\"},{\"ProcessId\":-12,\"CommandLine\":\"b\"},"
       "{\"ProcessId\":12.5,\"CommandLine\":\"c\"},{\"ProcessId\":1e3,\"CommandLine\":\"d\"},"
       "{\"ProcessId\":null,\"CommandLine\":\"e\"},{\"CommandLine\":\"f\"}]",
       {}},
      {"unusable parent ids count as 0",
       "[{\"ProcessId\":5,\"ParentProcessId\":-1,\"CommandLine\":\"a\"},{\"ProcessId\":6,\"ParentProcessId\":\"5\","
       "\"CommandLine\":\"b\"},{\"ProcessId\":7,\"CommandLine\":\"c\"},{\"ProcessId\":8,\"ParentProcessId\":1.0,"
       "\"CommandLine\":\"d\"}]",
       {{5, 0, "a"}, {6, 0, "b"}, {7, 0, "c"}, {8, 0, "d"}}},
      {"ids keep their low 32 bits",
       "[{\"ProcessId\":4294967297,\"ParentProcessId\":4294967296,\"CommandLine\":\"a\"},"
       "{\"ProcessId\":4294967296,\"ParentProcessId\":1,\"CommandLine\":\"b\"}]",
       {{1, 0, "a"}}},
      {"elements that are not objects are skipped",
       "[1,\"x\",null,[],{\"ProcessId\":9,\"ParentProcessId\":1,\"CommandLine\":\"a\"},true]",
       {{9, 1, "a"}}},
      {"invalid UTF-8 becomes U+FFFD",
       "[{\"ProcessId\":9,\"ParentProcessId\":1,\"CommandLine\":\"caf\xE9.exe\"}]",
       {{9, 1, "caf\xEF\xBF\xBD.exe"}}},
  };
  // An empty result has several causes that look alike here, from "[]" to an access error, so
  // callers cannot tell "no processes" from "listing failed".
  for (const auto& c : cases) EXPECT_EQ(parse_win32_processes(c.out), c.want) << c.name;
}

TEST(WinOutputText, WhereTakesTheFirstLineOfStrictUtf8) {
  struct Case {
    std::string out;
    std::optional<std::string> path;
  };
  // The first line wins even when a later one looks better: `claude` without an extension is taken
  // although `claude.cmd` follows. Spaces round the path are trimmed. The UTF-8 check comes before
  // the choice of line, so one bad byte in the second path also discards a good first one.
  const std::vector<Case> cases = {
      {"C:\\Users\\me\\AppData\\Roaming\\npm\\claude\r\nC:\\Users\\me\\AppData\\Roaming\\npm\\claude.cmd\r\n",
       "C:\\Users\\me\\AppData\\Roaming\\npm\\claude"},
      {"  C:\\tools\\codex.cmd  \r\n", "C:\\tools\\codex.cmd"},
      {"C:\\caf\xC3\xA9\\codex.cmd\r\n", "C:\\caf\xC3\xA9\\codex.cmd"},
      {"C:\\caf\xE9\\codex.cmd\r\n", std::nullopt},               // code-page output is not UTF-8
      {"C:\\ok\\codex.cmd\r\nC:\\caf\xE9\\x\r\n", std::nullopt},  // strict over the whole output
      {"\r\nC:\\tools\\codex.cmd\r\n", std::nullopt},             // first line empty: later lines are not tried
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(where_first_line(c.out), c.path) << c.out;
}

}  // namespace
}  // namespace velmora::win
