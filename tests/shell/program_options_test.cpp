// The desktop program's command line.
#include <gtest/gtest.h>

#include "shell/shell_config.h"

namespace velmora::shell {
namespace {

TEST(ProgramOptions, Table) {
  using A = ProgramOptions::Action;
  struct Case {
    std::vector<std::string_view> args;
    A action;
    bool hidden;
    std::string error;
  };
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
