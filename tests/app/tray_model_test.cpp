// Tray menu model: items, recent-list order and cut, and the item texts.
#include "app/tray_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/profile_fixtures.h"
#include "support/tray_menu_reading.h"

namespace velmora {
namespace {

using T = TrayMenuItem::Type;

using testing::id_n;

// Tests the menu in two stages without a store or a file: recent_profiles orders and cuts the
// list, and tray_menu_from_recent turns the result into menu items. The profiles are named after
// their number and carry a launch time in minutes or none, so an expected order can be read from
// the names. Top-level items are compared as flat "id|text" strings, submenu entries by their
// names.
TrayProfile tp(int n, std::optional<int> launched_minute, AppKind kind = AppKind::Claude) {
  TrayProfile p;
  p.id = id_n(n);
  p.kind = kind;
  p.name = "P" + std::to_string(n);
  if (launched_minute) p.last_launched_at = Timestamp{std::chrono::minutes(*launched_minute)};
  return p;
}

// Children are not visited: a submenu counts as one entry, and its contents need their own check.
std::vector<std::string> types_and_ids(const TrayMenu& m) {
  std::vector<std::string> out;
  for (const auto& i : m) out.push_back(i.type == T::Separator ? "---" : i.id + "|" + i.text);
  return out;
}

using testing::recent_names;

// The submenu's separator goes with it, leaving two separators instead of three.
TEST(TrayMenuModel, EmptyStoreHasNoRecentSubmenu) {
  EXPECT_EQ(
      types_and_ids(tray_menu_from_recent({})),
      (std::vector<std::string>{"tray-show|Show Velmora", "---", "tray-check-updates|Check for updates", "---", "tray-quit|Quit Velmora"}));
}

TEST(TrayMenuModel, RecentSubmenuSitsBetweenShowAndCheck) {
  TrayMenu m = tray_menu_from_recent(recent_profiles({tp(1, 5, AppKind::CodexCli)}));
  EXPECT_EQ(types_and_ids(m), (std::vector<std::string>{"tray-show|Show Velmora", "---", "tray-recent|Recently used", "---",
                                                        "tray-check-updates|Check for updates", "---", "tray-quit|Quit Velmora"}));
  // Stops the test here if the submenu is empty, because the next lines index its first child.
  ASSERT_EQ(m[2].children.size(), 1u);
  EXPECT_EQ(m[2].children[0].id, "tray-launch:" + to_string(id_n(1)));
  EXPECT_EQ(m[2].children[0].text, "Codex CLI \u00B7 P1");
}

TEST(TrayMenuModel, NineLaunchedGiveEightNewestFirst) {
  // Profile n was launched at minute n * 10, so P9 (90) leads and P1 (10) is the ninth and drops
  // out.
  std::vector<TrayProfile> ps;
  // Store order deliberately differs from launch order.
  for (int n : {4, 9, 1, 7, 2, 8, 3, 6, 5}) ps.push_back(tp(n, n * 10));
  EXPECT_EQ(recent_names(tray_menu_from_recent(recent_profiles(ps))),
            (std::vector<std::string>{"Claude \u00B7 P9", "Claude \u00B7 P8", "Claude \u00B7 P7", "Claude \u00B7 P6", "Claude \u00B7 P5",
                                      "Claude \u00B7 P4", "Claude \u00B7 P3", "Claude \u00B7 P2"}));
}

TEST(TrayMenuModel, NeverLaunchedKeepStoreOrderAfterLaunchedOnes) {
  struct Case {
    const char* what;
    std::vector<TrayProfile> store;
    std::vector<std::string> expected;
  };
  // In the second case P7 (minute 2) and P6 (minute 1) lead, then P5 and P4 follow as stored. In
  // the last, P9 takes one of the eight places, so seven unlaunched profiles fit and P8 is cut.
  const std::vector<Case> cases{
      {"three never launched: store order", {tp(3, {}), tp(1, {}), tp(2, {})}, {"P3", "P1", "P2"}},
      {"launched first, then never launched in store order", {tp(5, {}), tp(6, 1), tp(4, {}), tp(7, 2)}, {"P7", "P6", "P5", "P4"}},
      {"equal times keep store order", {tp(2, 7), tp(1, 7), tp(3, 9)}, {"P3", "P2", "P1"}},
      {"never launched fill up to eight",
       {tp(1, {}), tp(2, {}), tp(3, {}), tp(4, {}), tp(5, {}), tp(6, {}), tp(7, {}), tp(8, {}), tp(9, 1)},
       {"P9", "P1", "P2", "P3", "P4", "P5", "P6", "P7"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (const auto& p : recent_profiles(c.store)) names.push_back(p.name);
    EXPECT_EQ(names, c.expected) << c.what;
  }
}

TEST(TrayMenuModel, ItemTextsUseTheKindLabels) {
  struct Case {
    AppKind kind;
    const char* text;
  };
  for (const auto& c : {Case{AppKind::Claude, "Claude \u00B7 P1"}, Case{AppKind::ClaudeCli, "Claude CLI \u00B7 P1"},
                        Case{AppKind::Codex, "Codex \u00B7 P1"}, Case{AppKind::CodexCli, "Codex CLI \u00B7 P1"}}) {
    EXPECT_EQ(tray_recent_text(tp(1, {}, c.kind)), c.text);
  }
}

}  // namespace
}  // namespace velmora
