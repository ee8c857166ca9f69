// Wrapper naming and the per-kind plan of what a wrapper consists of.
#include "wrapper/wrapper.h"

#include "platform/env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(WrapperNames, SafeAndBaseNames) {
  struct Case {
    const char* name;
    const char* safe;
  };
  const Case cases[] = {
      {"Work", "Work"},
      {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"  spaced  ", "  spaced  "},
      {"caf\xc3\xa9 & $x", "caf\xc3\xa9 & $x"},
      // cmd would expand these in a shortcut's command line; controls are no file name's.
      {"%USERNAME% !x! 100%", "-USERNAME- -x- 100-"},
      {"a\tb\x1b[0m\x7f", "a-b-[0m-"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_name(c.name), c.safe);
  const Uuid id = *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  const Uuid other = *parse_uuid("0f8fad5b-d9cb-469f-a165-70867728950e");
  struct Named {
    AppKind kind;
    const char* name;
    const char* base;
  };
  const Named named[] = {
      {AppKind::Claude, "x", "Claude - x"},
      {AppKind::Claude, "Work-", "Claude - Work-"},
      // A name changed to fit, or one Windows would trim, carries the id: "Work?" and "Work-"
      // (or "%USERNAME%" and the user's own name) never share a file.
      {AppKind::Claude, "Work?", "Claude - Work- (3f2b8c1e)"},
      {AppKind::CodexCli, "Work: main", "Codex CLI - Work- main (3f2b8c1e)"},
      {AppKind::Claude, "%USERNAME%", "Claude - -USERNAME- (3f2b8c1e)"},
      {AppKind::Claude, "Work.", "Claude - Work. (3f2b8c1e)"},
      {AppKind::Claude, "Work ", "Claude - Work  (3f2b8c1e)"},
  };
  for (const auto& n : named) EXPECT_EQ(base_name(n.kind, n.name, id), n.base) << n.name;
  EXPECT_NE(base_name(AppKind::Codex, "a:b", id), base_name(AppKind::Codex, "a/b", other));
  EXPECT_EQ(wrapper_description(AppKind::ClaudeCli, "W"), "Velmora \u2014 Claude Code (CLI) (W)");
}

TEST(WrapperPlan, PerKindTargets) {
  const fs::path root = "/w";
  using Vars = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    AppKind kind;
    bool script;
    bool terminal;
    int style;
    bool desktop_app;
    const char* var;
    const char* home;
    Vars more_vars;
  };
  const Case cases[] = {
      {AppKind::Claude, false, false, 1, true, nullptr, nullptr, {}},
      // Console sign-ins go with the profile too.
      {AppKind::ClaudeCli, true, true, 1, false, "CLAUDE_CONFIG_DIR", "/d/p/claude-home",
       Vars{{"ANTHROPIC_CONFIG_DIR", "/d/p/claude-home/anthropic"}}},
      {AppKind::Codex, true, false, 7, true, "CODEX_HOME", "/d/p/CodexHome", {}},
      {AppKind::CodexCli, true, true, 1, false, "CODEX_HOME", "/d/p/codex-home", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wire_name(c.kind));
    Profile p;
    p.app_kind = c.kind;
    p.name = "N";
    p.data_dir = "/d/p";
    const auto plan = plan_wrapper(p, InstalledApp{c.kind, "/opt/app", std::nullopt}, root);
    const std::string folder = "/w/" + std::string(kind_folder(c.kind));
    EXPECT_EQ(plan.shortcut_path, fs::path(folder) / (base_name(c.kind, "N", p.id) + ".desktop"));
    // Without a start folder a wrapper starts in its own folder: never the home folder,
    // where a console tool would read the default account's settings as the project's.
    EXPECT_EQ(plan.shortcut.working_dir, fs::path(folder));
    EXPECT_NE(plan.shortcut.working_dir, *platform::home_dir());
    EXPECT_EQ(plan.shortcut.terminal, c.terminal);
    EXPECT_EQ(plan.shortcut.window_style, c.style);
    ASSERT_EQ(plan.script.has_value(), c.script);
    if (!c.script) {
      EXPECT_EQ(plan.shortcut.target, fs::path("/opt/app"));
      EXPECT_EQ(plan.shortcut.args, std::vector<std::string>{"--user-data-dir=/d/p"});
      continue;
    }
    EXPECT_EQ(plan.script_path, fs::path(folder) / (base_name(c.kind, "N", p.id) + ".sh"));
    EXPECT_EQ(plan.shortcut.target, fs::path("/bin/sh"));
    EXPECT_EQ(plan.shortcut.args, std::vector<std::string>{plan.script_path.string()});
    EXPECT_EQ(plan.script->desktop_app, c.desktop_app);
    EXPECT_EQ(plan.script->variable, c.var);
    EXPECT_EQ(plan.script->home_path, c.home);
    EXPECT_EQ(plan.script->more_vars, c.more_vars);
    EXPECT_FALSE(plan.script->start_dir);
  }
}

// A console tool's wrapper starts in the start folder it is given, in the entry and the
// script alike; a desktop application ignores it.
TEST(WrapperPlan, ConsoleToolsStartInTheStartFolder) {
  for (AppKind kind : kAllKinds) {
    SCOPED_TRACE(wire_name(kind));
    Profile p;
    p.app_kind = kind;
    p.name = "N";
    p.data_dir = "/d/p";
    const auto plan = plan_wrapper(p, InstalledApp{kind, "/opt/app", std::nullopt}, "/w", std::string("/src/acme"));
    if (is_cli(kind)) {
      EXPECT_EQ(plan.shortcut.working_dir, fs::path("/src/acme"));
      ASSERT_TRUE(plan.script);
      EXPECT_EQ(plan.script->start_dir, "/src/acme");
    } else {
      EXPECT_EQ(plan.shortcut.working_dir, fs::path("/w") / std::string(kind_folder(kind)));
      if (plan.script) {
        EXPECT_FALSE(plan.script->start_dir);
      }
    }
  }
}

TEST(WrapperPlan, ClaudeHopsThroughAScriptWhenAValueCannotGoIntoTheEntry) {
  Profile p;
  p.app_kind = AppKind::Claude;
  p.name = "N";
  // The byte 0xff never occurs in valid UTF-8, so this path cannot be written as text in a desktop
  // entry.
  p.data_dir = "/d/\xff";
  const auto plan = plan_wrapper(p, InstalledApp{AppKind::Claude, "/opt/app", std::nullopt}, "/w");
  ASSERT_TRUE(plan.script);
  EXPECT_TRUE(plan.script->desktop_app);
  // The script is there only because of the path; Claude still has no variable for its folder.
  EXPECT_FALSE(plan.script->variable);
  EXPECT_EQ(plan.shortcut.target, fs::path("/bin/sh"));
}

}  // namespace
}  // namespace velmora
