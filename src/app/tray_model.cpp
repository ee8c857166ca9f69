/*
 * Turns the profile list and the last known usage figures into the tray menu as plain data.
 * build_tray_menu copies the list under the store lock, gathers figures per kind without it, and
 * hands the recent profiles and one possible pick per kind to tray_menu_from_recent, which only
 * does the layout. Launch items carry their target in the id, as a prefix plus the profile id, so
 * a recent entry and a pick for the same profile share one id.
 */
#include "app/tray_model.h"

#include <algorithm>

#include "app/app_ctx.h"
#include "app/usage_ops.h"
#include "store/profiles_file.h"

namespace velmora {

// Newest launch first, then cut to the limit: launch times 5, none, 9, none come out as 9, 5,
// none, none.
std::vector<TrayProfile> recent_profiles(std::vector<TrayProfile> profiles) {
  std::stable_sort(profiles.begin(), profiles.end(), [](const TrayProfile& a, const TrayProfile& b) {
    // Must come before the test of b: two profiles never launched then compare false both ways, as
    // the sort requires of equal elements.
    if (!a.last_launched_at) return false;  // never launched: after everything, ties stay
    if (!b.last_launched_at) return true;
    return *a.last_launched_at > *b.last_launched_at;
  });
  // Without the size test, resize would pad a short list with blank entries.
  if (profiles.size() > kTrayRecentLimit) profiles.resize(kTrayRecentLimit);
  return profiles;
}

std::string tray_recent_text(const TrayProfile& p) {
  std::string text(kind_label(p.kind));
  text += " \u00B7 ";
  text += p.name;
  if (!p.usage.empty()) text += " \u2014 " + p.usage;
  return text;
}

std::string tray_pick_text(const TrayPick& p) {
  return std::string(kind_label(p.kind)) + ": launch the one with most room \u2014 " + p.name;
}

// Each optional section brings its own separator, so an empty one leaves no doubled line. With
// both empty, five entries remain, two of them separators.
TrayMenu tray_menu_from_recent(const std::vector<TrayProfile>& recent, const std::vector<TrayPick>& picks) {
  using T = TrayMenuItem::Type;
  TrayMenu menu;
  menu.push_back({T::Item, std::string(kTrayShowId), "Show Velmora", {}});
  if (!recent.empty()) {
    TrayMenuItem sub{T::Submenu, std::string(kTrayRecentId), "Recently used", {}};
    for (const auto& p : recent) {
      sub.children.push_back({T::Item, std::string(kTrayLaunchPrefix) + to_string(p.id), tray_recent_text(p), {}});
    }
    menu.push_back({T::Separator, {}, {}, {}});
    menu.push_back(std::move(sub));
  }
  if (!picks.empty()) {
    menu.push_back({T::Separator, {}, {}, {}});
    for (const auto& p : picks) menu.push_back({T::Item, std::string(kTrayLaunchPrefix) + to_string(p.id), tray_pick_text(p), {}});
  }
  menu.push_back({T::Separator, {}, {}, {}});
  menu.push_back({T::Item, std::string(kTrayCheckUpdatesId), "Check for updates", {}});
  menu.push_back({T::Separator, {}, {}, {}});
  menu.push_back({T::Quit, std::string(kTrayQuitId), "Quit Velmora", {}});
  return menu;
}

TrayMenu build_tray_menu(AppCtx& ctx) {
  std::vector<TrayProfile> copies;
  std::vector<Profile> profiles;
  {
    auto store = lock_recovering(ctx.profile_store);
    // A failed reload leaves the in-memory list as it was, which is what the menu then shows.
    (void)refresh_profiles(*store);
    // Copied so that the lock is not held while figures are gathered.
    profiles = store->profiles;
  }
  // Figures as last read: building the menu never waits on a log.
  const auto now = usage_now();
  std::vector<std::vector<UsageRow>> by_kind(kKindCount);
  copies.reserve(profiles.size());
  for (const auto& p : profiles) {
    std::string summary;
    if (auto u = last_known_usage(p)) {
      // The summary comes first because the figures are moved away on the next line.
      summary = usage::usage_summary(*u, now);
      by_kind[index_of(p.app_kind)].push_back({p, std::move(*u)});
    }
    // A profile without figures is still listed, with an empty summary, but does not count towards
    // a pick.
    copies.push_back({p.id, p.app_kind, p.name, p.last_launched_at, std::move(summary)});
  }
  copies = recent_profiles(std::move(copies));
  std::vector<TrayPick> picks;
  for (AppKind k : kAllKinds) {
    const auto& rows = by_kind[index_of(k)];
    // A pick needs a choice between known figures: three profiles of a kind with figures for only
    // one give none. All profiles of the kind count here, not just the recent ones.
    if (rows.size() < 2) continue;
    if (const auto at = pick_index(rows, std::nullopt, now)) picks.push_back({k, rows[at->index].profile.id, rows[at->index].profile.name});
  }
  return tray_menu_from_recent(copies, picks);
}

}  // namespace velmora
