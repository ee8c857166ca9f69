// What Settings reads about the global shortcuts: the shell's answer, and none without a shell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_port.h"
#include "app/shell_state.h"
#include "base/json.h"

namespace velmora {
namespace {

// A shell that holds (or cannot hold) the chords; the base class's answer when `known` is false.
class Shell final : public ShellPort {
 public:
  using States = std::vector<std::pair<std::string, std::optional<bool>>>;
  Shell(bool known, std::optional<bool> available, States states = {}) : known_(known), available_(available), states_(std::move(states)) {}
  void emit_event(const std::string&, const json&) override {}
  void refresh_tray_menu() override {}
  void apply_global_shortcuts(bool) override {}
  void show_main_window() override {}
  void spawn_background(std::function<void()>) override {}
  std::optional<bool> global_shortcuts_available() const override { return known_ ? available_ : ShellPort::global_shortcuts_available(); }
  States global_shortcut_states() const override { return known_ ? states_ : ShellPort::global_shortcut_states(); }

 private:
  bool known_;
  std::optional<bool> available_;
  States states_;
};

// Each chord is told apart: a desktop may hold one and refuse the other.
TEST(GlobalShortcutsStatus, TellsTheShellsAnswerPerChordAndNullWhereNoShellKnows) {
  struct Case {
    Shell shell;
    const char* expected;
  };
  const Case cases[] = {
      // no portal, no X11 grabs
      {Shell(true, false, {{"toggle-app", false}, {"launch-last", false}}),
       R"({"available":false,"chords":{"toggle-app":false,"launch-last":false}})"},
      // held, one through the portal and the other by a key grab
      {Shell(true, true, {{"toggle-app", true}, {"launch-last", true}}),
       R"({"available":true,"chords":{"toggle-app":true,"launch-last":true}})"},
      // another program holds one of them
      {Shell(true, true, {{"toggle-app", true}, {"launch-last", false}}),
       R"({"available":true,"chords":{"toggle-app":true,"launch-last":false}})"},
      // the portal has not answered
      {Shell(true, std::nullopt, {{"toggle-app", std::nullopt}, {"launch-last", std::nullopt}}),
       R"({"available":null,"chords":{"toggle-app":null,"launch-last":null}})"},
      // switched off: nothing asked for
      {Shell(true, std::nullopt), R"({"available":null,"chords":{}})"},
      // a shell that cannot tell (velmoractl)
      {Shell(false, true, {{"toggle-app", true}}), R"({"available":null,"chords":{}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(global_shortcuts_status_json(c.shell).dump(), c.expected);
}

}  // namespace
}  // namespace velmora
