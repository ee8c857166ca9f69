#pragma once
// The tray menu as plain data: the GTK shell turns it into widgets, tests read it directly.
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace velmora {

struct AppCtx;

inline constexpr std::size_t kTrayRecentLimit = 8;
inline constexpr std::string_view kTrayShowId = "tray-show";
inline constexpr std::string_view kTrayRecentId = "tray-recent";
inline constexpr std::string_view kTrayCheckUpdatesId = "tray-check-updates";
inline constexpr std::string_view kTrayLaunchPrefix = "tray-launch:";
inline constexpr std::string_view kTrayQuitId = "tray-quit";  // the predefined quit item

struct TrayMenuItem {
  enum class Type : std::uint8_t { Item, Separator, Submenu, Quit };
  Type type = Type::Item;
  std::string id;                      // empty for separators
  std::string text;                    // empty for separators
  std::vector<TrayMenuItem> children;  // Submenu only

  friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

using TrayMenu = std::vector<TrayMenuItem>;

// What the menu needs of one profile.
struct TrayProfile {
  Uuid id;
  AppKind kind = AppKind::Claude;
  std::string name;
  std::optional<Timestamp> last_launched_at;
  std::string usage;  // "62 % · resets 14:20" when its figures are known, else empty
};

// "<kind label>: launch the one with most room — <name>": one per kind with more than one
// profile whose figures are known; it launches the profile picked when the menu was built.
struct TrayPick {
  AppKind kind = AppKind::Claude;
  Uuid id;
  std::string name;
};
[[nodiscard]] std::string tray_pick_text(const TrayPick& p);

// Newest launch first; never-launched after all launched; stable; at most 8.
[[nodiscard]] std::vector<TrayProfile> recent_profiles(std::vector<TrayProfile> profiles);
// "<kind label> · <name>", then " — <usage>" when known
[[nodiscard]] std::string tray_recent_text(const TrayProfile& p);
// Pure: the items from the recent list (already ordered and cut) and the picks.
[[nodiscard]] TrayMenu tray_menu_from_recent(const std::vector<TrayProfile>& recent, const std::vector<TrayPick>& picks = {});

// Reloads the list from profiles.json under the store lock (keeping the in-memory list when
// the reload fails), copies and orders it, releases the lock, then builds the items.
[[nodiscard]] TrayMenu build_tray_menu(AppCtx& ctx);

}  // namespace velmora
