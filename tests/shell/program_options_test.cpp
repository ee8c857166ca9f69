// The desktop program's command line.
#include <gtest/gtest.h>

#include "shell/shell_config.h"

namespace velmora::shell {
namespace {

// Checks how two environment-style settings and the build kind become developer switches, and how
// the program's arguments become one action. Both functions take plain values and return a result,
// so each row stands alone and no window or process is needed.
TEST(DevSwitches, AutomationOnlyInABuildForTestsTheInspectorOnRequest) {
  struct Case {
    std::optional<std::string_view> automation, devtools;
    bool test_hooks;
    bool automation_on, devtools_on, keeps_server;
  };
  // Only the exact value "1" turns a switch on; "yes" and "0" do not. Automation also needs test
  // hooks, the inspector does not, and the server is kept when either ends up on: in the third row
  // devtools alone keeps it.
  const Case cases[] = {
      {"1", std::nullopt, false, false, false, false},  // a release build: no WebDriver, no open server
      {"1", std::nullopt, true, true, false, true},
      {"1", "1", false, false, true, true},
      {std::nullopt, "1", false, false, true, true},
      {"yes", "0", true, false, false, false},
      {std::nullopt, std::nullopt, true, false, false, false},
  };
  for (const auto& c : cases) {
    const DevSwitches s = dev_switches(c.automation, c.devtools, c.test_hooks);
    SCOPED_TRACE(std::string(c.automation.value_or("-")) + " " + std::string(c.devtools.value_or("-")) + (c.test_hooks ? " hooks" : ""));
    EXPECT_EQ(s.automation, c.automation_on);
    EXPECT_EQ(s.devtools, c.devtools_on);
    EXPECT_EQ(s.keeps_inspector_server(), c.keeps_server);
  }
}

TEST(ProgramOptions, Table) {
  using A = ProgramOptions::Action;
  struct Case {
    std::vector<std::string_view> args;
    A action;
    bool hidden;
    std::string error;
  };
  // Options add up: --hidden stays recorded beside --version, and also when a later argument is
  // refused. A refusal names the argument it could not accept.
  const Case cases[] = {
      {{}, A::Run, false, ""},
      {{"--hidden"}, A::Run, true, ""},
      {{"--help"}, A::Help, false, ""},
      {{"-h"}, A::Help, false, ""},
      {{"--hidden", "--version"}, A::Version, true, ""},
      {{"--hiden"}, A::Refuse, false, "unknown option: --hiden"},
      {{"--hidden", "extra"}, A::Refuse, true, "unknown option: extra"},
  };
  for (const auto& c : cases) {
    const auto o = parse_program_options(c.args);
    EXPECT_EQ(o.action, c.action) << c.args.size();
    EXPECT_EQ(o.hidden, c.hidden);
    EXPECT_EQ(o.error, c.error);
  }
  EXPECT_NE(program_help_text().find("--hidden"), std::string::npos);
}

}  // namespace
}  // namespace velmora::shell
