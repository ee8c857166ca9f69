// What Settings reads about the global shortcuts: the shell's answer, and none without a shell.
#include <gtest/gtest.h>

#include <optional>

#include "app/shell_port.h"
#include "app/shell_state.h"
#include "base/json.h"

namespace velmora {
namespace {

// A shell that holds (or cannot hold) the chords; the base class's answer when `known` is false.
class Shell final : public ShellPort {
 public:
  Shell(bool known, std::optional<bool> available) : known_(known), available_(available) {}
  void emit_event(const std::string&, const json&) override {}
  void refresh_tray_menu() override {}
  void apply_global_shortcuts(bool) override {}
  void show_main_window() override {}
  void spawn_background(std::function<void()>) override {}
  std::optional<bool> global_shortcuts_available() const override {
    return known_ ? available_ : ShellPort::global_shortcuts_available();
  }

 private:
  bool known_;
  std::optional<bool> available_;
};

TEST(GlobalShortcutsStatus, TellsTheShellsAnswerAndNullWhereNoShellKnows) {
  struct Case {
    Shell shell;
    const char* expected;
  };
  const Case cases[] = {
      {Shell(true, false), R"({"available":false})"},     // no portal, no X11 grabs
      {Shell(true, true), R"({"available":true})"},       // held
      {Shell(true, std::nullopt), R"({"available":null})"},  // the portal has not answered
      {Shell(false, true), R"({"available":null})"},      // a shell that cannot tell (velmoractl)
  };
  for (const auto& c : cases) EXPECT_EQ(global_shortcuts_status_json(c.shell).dump(), c.expected);
}

}  // namespace
}  // namespace velmora
