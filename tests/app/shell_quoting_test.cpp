// The single quoting of `velmoractl env` for each shell, as text: nothing a data folder's
// name holds may end the string (run through real shells in terminal_workflow).
#include <gtest/gtest.h>

#include <string>

#include "app/folder_bindings.h"

namespace velmora {
namespace {

TEST(ShellQuoting, EachShellKeepsEveryQuoteMarkInsideTheString) {
  struct Case {
    const char* shell;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"bash", "it's $HOME", "'it'\\''s $HOME'"},
      {"fish", "it's \\", "'it\\'s \\\\'"},
      {"powershell", "it's $env:X `n", "'it''s $env:X `n'"},
      // U+2018, U+2019, U+201A, U+201B end a PowerShell string too; each is doubled.
      {"powershell", "a\u2018b\u2019c\u201Ad\u201Be", "'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"},
      {"powershell", "\u2019; Write-Output x; \u2018", "'\u2019\u2019; Write-Output x; \u2018\u2018'"},
      // Neighbours of the marks (U+2017, U+201C double quotes) and a cut-short sequence stay.
      {"powershell", "\u2017\u201C\xE2\x80", "'\u2017\u201C\xE2\x80'"},
      // Other shells take the typographic marks as ordinary characters.
      {"bash", "\u2019", "'\u2019'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_quoted(c.shell, c.text), c.quoted) << c.shell << " " << c.text;
}

}  // namespace
}  // namespace velmora
