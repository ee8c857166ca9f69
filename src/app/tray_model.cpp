/*
 * Builds the tray menu in two stages: the store's profiles are copied, ordered and cut under its
 * lock, then the items are made from that copy with the lock released. The later stage needs no
 * context, so it gives the same menu for the same list.
 */
#include "app/tray_model.h"

#include <algorithm>

#include "app/app_ctx.h"
#include "store/profiles_file.h"

namespace velmora {

std::vector<TrayProfile> recent_profiles(std::vector<TrayProfile> profiles) {
  // Two never-launched profiles compare false both ways, so they count as equal and keep their
  // order. Launch times 10, none, 30 come out as 30, 10, none.
  std::stable_sort(profiles.begin(), profiles.end(), [](const TrayProfile& a, const TrayProfile& b) {
    if (!a.last_launched_at) return false;  // never launched: after everything, ties stay
    if (!b.last_launched_at) return true;
    return *a.last_launched_at > *b.last_launched_at;
  });
  // Cut only after sorting, or a recent launch late in the list could be lost.
  if (profiles.size() > kTrayRecentLimit) profiles.resize(kTrayRecentLimit);
  return profiles;
}

std::string tray_recent_text(const TrayProfile& p) {
  std::string text(kind_label(p.kind));
  text += " \u00B7 ";
  text += p.name;
  return text;
}

TrayMenu tray_menu_from_recent(const std::vector<TrayProfile>& recent) {
  using T = TrayMenuItem::Type;
  TrayMenu menu;
  menu.push_back({T::Item, std::string(kTrayShowId), "Show Velmora", {}});
  // The submenu brings its own separator, so an empty list leaves no two separators in a row.
  if (!recent.empty()) {
    TrayMenuItem sub{T::Submenu, std::string(kTrayRecentId), "Recently used", {}};
    for (const auto& p : recent) {
      // The id carries the profile's id, so entries with the same text stay distinct.
      sub.children.push_back({T::Item, std::string(kTrayLaunchPrefix) + to_string(p.id), tray_recent_text(p), {}});
    }
    menu.push_back({T::Separator, {}, {}, {}});
    menu.push_back(std::move(sub));
  }
  menu.push_back({T::Separator, {}, {}, {}});
  menu.push_back({T::Item, std::string(kTrayCheckUpdatesId), "Check for updates", {}});
  menu.push_back({T::Separator, {}, {}, {}});
  menu.push_back({T::Quit, std::string(kTrayQuitId), "Quit Velmora", {}});
  return menu;
}

TrayMenu build_tray_menu(AppCtx& ctx) {
  std::vector<TrayProfile> copies;
  {
    auto store = lock_recovering(ctx.profile_store);
    // A failed reload leaves the in-memory list as it was, which is what the menu then shows.
    (void)refresh_profiles(*store);
    copies.reserve(store->profiles.size());
    for (const auto& p : store->profiles) copies.push_back({p.id, p.app_kind, p.name, p.last_launched_at});
    copies = recent_profiles(std::move(copies));
  }
  return tray_menu_from_recent(copies);
}

}  // namespace velmora
