/*
 * Switches the shared setup of a console tool's profile on or off, reports it per item, and moves
 * an own copy aside in favour of the shared one. The operations on a profile first resolve a
 * Place, which gathers the profile, the item list and the folders that the link functions take.
 * The switch is a flag in the profile list, changed through edit_profiles; the links live in the
 * profile's home folder and are brought in line with the flag by refresh_shared_links or
 * remove_shared_links. refresh_shared_setup does this for a launch and logs link trouble instead
 * of returning it.
 */
#include "app/shared_setup_ops.h"

#include "app/profile_edit.h"
#include "base/log.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/stop_points.h"

namespace velmora {
namespace {

// Holds values, not references into the store, so it stays usable after the snapshot it was built
// from is gone.
struct Place {
  Profile profile;
  std::vector<std::string> items;  // what the preferences share for the profile's kind
  fs::path source;                 // the user's own setup: the kind's default folder
  fs::path home;                   // the folder the profile's variable names
  fs::path backups;
};

// The is_cli test has to stay first: home_path is dereferenced below without a check, so the kind
// must be one that has a home path.
Result<Place> place_of(const ProfileStore& store, const Profile& p, const Preferences& prefs) {
  if (!is_cli(p.app_kind)) return fail(AppError::of<Err::SharedSetupConsoleOnly>(p.name, display_name(p.app_kind)));
  auto dir = checked_data_dir(p.name, p.data_dir, store.home);
  if (!dir) return fail(dir.error());
  // The backups folder is only named here, not created. It is built from the id rather than the
  // name, so renaming a profile does not change it.
  return Place{p, chosen_shared_items(prefs.shared_items, p.app_kind), store.official_data_dirs[index_of(p.app_kind)],
               *home_path(p.app_kind, *dir),
               store.roots.backups_root / std::string(kind_folder(p.app_kind)) / (to_string(p.id) + "-own-copies")};
}

// Store and profile come from one snapshot, so the roots and the profile belong together; the
// preferences are read separately after it.
Result<Place> place_of(AppCtx& ctx, const Uuid& id) {
  auto found = profile_snapshot(ctx, id);
  if (!found) return fail(found.error());
  return place_of(found->store, found->profile, preferences_snapshot(ctx));
}

// Only the two states that leave an item unshared through a link problem get a line; the others
// pass without one.
void report_broken(const Profile& p, const std::vector<SharedItemStatus>& states) {
  for (const auto& s : states)
    if (s.state == SharedItemState::BrokenLink || s.state == SharedItemState::Unlinkable)
      log_line(p.name + ": shared " + s.item + " is " + std::string(wire_name(s.state)) + " (" + s.detail + ")");
}

}  // namespace

json shared_item_status_to_json(const SharedItemStatus& s) {
  json j = json::object();
  j["item"] = s.item;
  j["state"] = wire_name(s.state);
  j["detail"] = s.detail;
  // An item without servers has no "servers" key at all, rather than an empty array.
  if (!s.servers.empty()) {
    json servers = json::array();
    for (const auto& v : s.servers) {
      json one = json::object();
      one["name"] = v.name;
      one["state"] = wire_name(v.state);
      servers.push_back(std::move(one));
    }
    j["servers"] = std::move(servers);
  }
  return j;
}

// The order depends on the direction. Switching off removes the links inside the edit, ahead of
// the flag; switching on saves the flag first and links afterwards, so a link that cannot be made
// is logged while the call still succeeds.
Result<Profile> set_shared_setup(AppCtx& ctx, const Uuid& id, bool enabled) {
  auto place = place_of(ctx, id);
  if (!place) return fail(place.error());
  Profile updated;
  auto st = edit_profiles(ctx,
                          [&](ProfileStore& store) -> Status {
                            // Looked up again by id, since the list may have changed after
                            // place_of took its snapshot.
                            auto pos = find_profile(store, id);
                            if (!pos) return fail(AppError::profile_not_found());
                            // Off: the links go before "off" is saved. Interrupted in between, the profile still
                            // says "on" and its next launch links again; links that cannot go leave it "on".
                            if (!enabled) {
                              if (auto removed = remove_shared_links(place->profile.app_kind, place->source, place->home); !removed)
                                return fail(AppError::of<Err::SharedSetupStaysOn>(store.profiles[*pos].name, removed.error().message()));
                              platform::stop_point("shared-links-removed");
                            }
                            store.profiles[*pos].shared_setup = enabled;
                            updated = store.profiles[*pos];
                            return {};
                          },
                          {.refresh_commands = false});
  // A failed edit ends here, before any link is made for a flag that was not saved.
  if (!st) return fail(st.error());
  if (enabled) report_broken(updated, refresh_shared_links(updated.app_kind, place->items, place->source, place->home));
  return updated;
}

Result<std::vector<SharedItemStatus>> shared_setup_of(AppCtx& ctx, const Uuid& id) {
  auto place = place_of(ctx, id);
  if (!place) return fail(place.error());
  // While the switch is on, asking for the status also works on the links: the answer is what the
  // refresh returns.
  if (place->profile.shared_setup) return refresh_shared_links(place->profile.app_kind, place->items, place->source, place->home);
  return shared_setup_status(place->items, place->source, place->home);
}

Result<std::string> use_shared_copy(AppCtx& ctx, const Uuid& id, std::string_view item) {
  auto place = place_of(ctx, id);
  if (!place) return fail(place.error());
  if (!place->profile.shared_setup) return fail(AppError::of<Err::SharedSetupOff>(place->profile.name));
  // A second own copy of one item gets a numbered name beside the first.
  fs::path backups = place->backups;
  // The number goes on the folder, not the item: if "X-own-copies" already holds the item,
  // "X-own-copies-2" is tried, then "-3", up to "-999". Each name starts again from
  // place->backups, so suffixes do not pile up. Only this item is looked for, so a different item
  // can still go into the first folder.
  for (int n = 2; platform::file_type(backups / std::string(item)) != platform::FileType::Missing && n < 1000; ++n)
    backups = place->backups.parent_path() / (place->backups.filename().string() + "-" + std::to_string(n));
  auto moved = use_shared_item(place->profile.app_kind, place->items, place->source, place->home, item, backups);
  if (!moved) return fail(moved.error());
  return path_text(*moved);
}

// Uses the list the caller already holds instead of taking a new snapshot. A desktop kind, or a
// profile whose place cannot be resolved, ends the call quietly.
void refresh_shared_setup(AppCtx& ctx, const ProfileStore& snapshot, const Profile& profile) {
  if (!is_cli(profile.app_kind)) return;
  auto place = place_of(snapshot, profile, preferences_snapshot(ctx));
  if (!place) return;
  if (profile.shared_setup) {
    report_broken(profile, refresh_shared_links(profile.app_kind, place->items, place->source, place->home));
    return;
  }
  // Off, yet links of ours left (an earlier version saved "off" before removing them): they
  // go now, so the profile really runs with its own setup.
  if (auto removed = remove_shared_links(profile.app_kind, place->source, place->home); !removed)
    log_line(profile.name + ": shared setup is off but a link stays: " + removed.error().message());
}

}  // namespace velmora
