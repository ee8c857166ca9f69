// Reactions to the tray menu, the tray icon and the global shortcuts, and shortcut
// registration, checked against a recording stand-in for the shell.
#include "app/shell_reactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_shell.h"

namespace velmora {
namespace {

using W = ShellReaction::Window;

// Everything a reaction did, in order; background work would show as "spawn" and never runs.
std::vector<std::string> run(const ShellReaction& r) {
  testing::FakeShell shell{testing::FakeShell::Background::Hold};
  carry_out(r, shell, [&] { shell.note("hide"); });
  return shell.calls();
}

TEST(ShellReactions, MenuItems) {
  struct Case {
    std::string id;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {"tray-show", {"show"}},
      {"tray-check-updates", {"show", R"(event tray-action {"kind":"check-updates","payload":null})"}},
      {"tray-launch:0b9f4f6e-1c1d-4c1e-9a39-5c2d1b0c7e11",
       {"show", R"(event tray-action {"kind":"launch-profile","payload":"0b9f4f6e-1c1d-4c1e-9a39-5c2d1b0c7e11"})"}},
      // The back-end passes the id on unchecked; the page decides what it names.
      {"tray-launch:", {"show", R"(event tray-action {"kind":"launch-profile","payload":""})"}},
      {"tray-launch:not-a-uuid", {"show", R"(event tray-action {"kind":"launch-profile","payload":"not-a-uuid"})"}},
      {"tray-launch", {}},
      {"tray-recent", {}},
      {"TRAY-SHOW", {}},
      {"", {}},
      {"tray-show-extra", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(react_to_menu_item(c.id)), c.calls) << c.id;
}

TEST(ShellReactions, IconPrimaryClickToggles) {
  EXPECT_EQ(run(react_to_icon_click(true)), std::vector<std::string>{"hide"});
  EXPECT_EQ(run(react_to_icon_click(false)), std::vector<std::string>{"show"});
  // Visibility unknown: show rather than leave the user without a window.
  EXPECT_EQ(run(react_to_icon_click(std::nullopt)), std::vector<std::string>{"show"});
}

TEST(ShellReactions, ShortcutsShowThenSendTheirName) {
  struct Case {
    std::string name;
    bool pressed;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {"toggle-app", true, {"show", R"(event global-shortcut "toggle-app")"}},
      {"launch-last", true, {"show", R"(event global-shortcut "launch-last")"}},
      {"launch-last", false, {}},
      {"toggle-app", false, {}},
      {"launch-first", true, {}},
      {"", true, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(react_to_shortcut(c.name, c.pressed)), c.calls) << c.name << " " << c.pressed;
}

class FakeShortcuts : public ShortcutBackend {
 public:
  std::vector<std::string> log;
  std::vector<std::string> refuse;  // accelerators another program holds
  void unregister_all() override { log.push_back("unregister-all"); }
  bool register_chord(const GlobalShortcut& s) override {
    bool ok = std::find(refuse.begin(), refuse.end(), s.accelerator) == refuse.end();
    log.push_back(std::string(ok ? "bind " : "refused ") + std::string(s.name) + "=" + std::string(s.accelerator));
    return ok;
  }
};

TEST(GlobalShortcutRegistration, EnabledRegistersBothInOrder) {
  FakeShortcuts b;
  apply_global_shortcuts(b, true);
  EXPECT_EQ(b.log, (std::vector<std::string>{"unregister-all", "bind toggle-app=<Shift><Super>p", "bind launch-last=<Shift><Super>l"}));
}

TEST(GlobalShortcutRegistration, DisabledOnlyUnregisters) {
  FakeShortcuts b;
  apply_global_shortcuts(b, false);
  EXPECT_EQ(b.log, std::vector<std::string>{"unregister-all"});
}

TEST(GlobalShortcutRegistration, OneRefusedChordDoesNotStopTheOther) {
  FakeShortcuts b;
  b.refuse = {"<Shift><Super>p"};
  apply_global_shortcuts(b, true);
  EXPECT_EQ(b.log, (std::vector<std::string>{"unregister-all", "refused toggle-app=<Shift><Super>p", "bind launch-last=<Shift><Super>l"}));
}

}  // namespace
}  // namespace velmora
