#include "platform/windows/autostart_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::win {
namespace {

using Args = std::vector<std::string>;

TEST(WinAutostartText, RunValueQuotesTheProgramAndStartsHidden) {
  struct Case {
    std::string program;
    std::string data;
    std::string line;  // reg.exe's command line as CreateProcessW receives it
  };
  const std::vector<Case> cases = {
      {"C:\\Users\\me\\AppData\\Local\\Programs\\Velmora\\Velmora.exe",
       "\"C:\\Users\\me\\AppData\\Local\\Programs\\Velmora\\Velmora.exe\" --hidden",
       "reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Velmora /t REG_SZ /d "
       "\"\\\"C:\\Users\\me\\AppData\\Local\\Programs\\Velmora\\Velmora.exe\\\" --hidden\" /f"},
      // Spaces, & and % stay literal: reg.exe splits argv, no cmd.exe is in between.
      {"D:\\Program Files\\Vel & Mora 100%\\Velmora.exe", "\"D:\\Program Files\\Vel & Mora 100%\\Velmora.exe\" --hidden",
       "reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Velmora /t REG_SZ /d "
       "\"\\\"D:\\Program Files\\Vel & Mora 100%\\Velmora.exe\\\" --hidden\" /f"},
      {"\\\\server\\apps\\Velmora.exe", "\"\\\\server\\apps\\Velmora.exe\" --hidden",
       "reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Velmora /t REG_SZ /d "
       "\"\\\"\\\\server\\apps\\Velmora.exe\\\" --hidden\" /f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_value_data(c.program).value(), c.data);
    const auto set = run_value_set_invocation(c.program);
    ASSERT_TRUE(set.has_value()) << c.program;
    EXPECT_EQ(set->program, "reg.exe");
    EXPECT_EQ(set->args, (Args{"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Velmora", "/t", "REG_SZ", "/d",
                               c.data, "/f"}));
    EXPECT_EQ(command_line(*set).value(), c.line);
  }
  const auto del = run_value_delete_invocation();
  EXPECT_EQ(command_line(del).value(), "reg.exe delete HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v Velmora /f");
}

TEST(WinAutostartText, RefusesPathsThatCannotBeQuoted) {
  const std::vector<std::string> refused = {
      "",                                    // no program
      "Velmora.exe",                         // relative: would depend on the sign-in folder
      "\\Velmora\\Velmora.exe",              // rooted but without a drive
      "C:Velmora.exe",                       // drive-relative
      "C:\\Vel\"mora\\Velmora.exe",          // a quote would end the quoting
      "C:\\Velmora\\",                       // the final backslash would escape the closing quote
      "C:\\Vel\nmora\\Velmora.exe",          // a line break ends the value's command
      std::string("C:\\Vel\0mora.exe", 15),  // NUL ends the string
  };
  for (const auto& p : refused) {
    EXPECT_FALSE(run_value_data(p).has_value()) << p;
    EXPECT_FALSE(run_value_set_invocation(p).has_value()) << p;
  }
}

}  // namespace
}  // namespace velmora::win
