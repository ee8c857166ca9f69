// Which programs' environments a listing reads, and what it keeps of one.
#include <gtest/gtest.h>

#include <string>

#include "platform/processes.h"

namespace velmora::platform {
namespace {

using namespace std::string_literals;

TEST(EnvironmentQuery, NamesProgramsByTheirFileNameOnly) {
  const EnvironmentQuery q{{"codex", "node"}, {"CODEX_HOME"}};
  struct Case {
    std::string path;
    bool named;
  } cases[] = {
      {"/usr/bin/codex", true},
      {"codex", true},
      {"/home/u/.npm/bin/node", true},
      {"C:\\Program Files\\nodejs\\node.exe", true},
      {"C:\\tools\\CODEX.EXE", true},
      {"/usr/bin/codex-helper", false},
      {"/opt/codex/bin/vim", false},  // a folder of the name is not the program
      {"/usr/bin/codex/", false},
      {".exe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(q.names_program(c.path), c.named) << c.path;
  EXPECT_TRUE((EnvironmentQuery{{"codex"}, {}}).empty());
}

TEST(EnvironmentQuery, KeepsTheFirstSettingOfEachAskedVariable) {
  const EnvironmentQuery q{{"codex"}, {"CODEX_HOME", "CLAUDE_CONFIG_DIR"}};
  const std::string block =
      "PATH=/bin\0CODEX_HOMEX=/not\0codex_home=/case\0=C:=C:\\\0CODEX_HOME=/a=b\0CODEX_HOME=/second\0CLAUDE_CONFIG_DIR=\xff/x"s;
  const EnvValues kept{{"CODEX_HOME", "/a=b"}, {"CLAUDE_CONFIG_DIR", "\xef\xbf\xbd/x"}};
  EXPECT_EQ(kept_variables(block, q), kept);  // the last entry has no NUL: a cut-short read
  EXPECT_TRUE(kept_variables("", q).empty());
  EXPECT_TRUE(kept_variables("CODEX_HOME"s, q).empty());
  const ProcessRecord r{1, 0, "codex", {}, {}, kept};
  EXPECT_EQ(r.env_value("CODEX_HOME"), "/a=b");
  EXPECT_FALSE(r.env_value("HOME").has_value());
}

}  // namespace
}  // namespace velmora::platform
