// What a tray item or the "launch-last" shortcut asks to launch when no page is there to do
// it: the shell carries these out itself (GTK while its page is released, Win32 without a
// runtime), so the decision lives here, once.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_ctx.h"
#include "app/shell_reactions.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

TEST(LaunchRequested, TrayItemsAndTheLastLaunchedProfile) {
  testing::TempHome home;
  auto ctx = testing::make_ctx(home);
  struct Case {
    ShellReaction reaction;
    std::optional<std::string> id;  // nullopt: no launch; "": a launch with nothing to launch
  };
  const Case before_any_launch[] = {
      {react_to_menu_item("tray-launch:abc"), "abc"},
      {react_to_menu_item("tray-launch:"), ""},
      {react_to_shortcut("launch-last", true), ""},
      {react_to_shortcut("launch-last", false), std::nullopt},
      {react_to_shortcut("toggle-app", true), std::nullopt},
      {react_to_menu_item("tray-check-updates"), std::nullopt},
      {react_to_menu_item("tray-show"), std::nullopt},
      {ShellReaction{ShellReaction::Window::Show, "tray-action", json::object({{"kind", "launch-profile"}, {"payload", 3}})}, ""},
  };
  for (const auto& c : before_any_launch) {
    EXPECT_EQ(launch_requested(c.reaction, *ctx), c.id) << (c.reaction.event ? *c.reaction.event : "-") << " " << c.reaction.payload.dump();
  }
  lock_recovering(ctx->preferences)->last_launched_profile_id = "last-one";
  EXPECT_EQ(launch_requested(react_to_shortcut("launch-last", true), *ctx), std::optional<std::string>("last-one"));
  EXPECT_EQ(launch_requested(react_to_menu_item("tray-launch:abc"), *ctx), std::optional<std::string>("abc"));
}

}  // namespace
}  // namespace velmora
