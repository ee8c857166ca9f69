/*
 * Builds a store's folder layout from the paths passed in and looks up profiles in it by id.
 */
#include "model/storage.h"

namespace velmora {

ProfileStore resolve_storage_roots(const fs::path& home, const fs::path& roaming, const fs::path& wrappers_root) {
  ProfileStore store;
  store.home = home;
  store.roots.app_support_root = roaming / "Velmora";
  store.roots.profiles_root = store.roots.app_support_root / "Profiles";
  store.roots.profiles_config = store.roots.app_support_root / "profiles.json";
  store.roots.backups_root = store.roots.app_support_root / "Profile Backups";
  store.roots.wrappers_root = wrappers_root;
  // index_of picks the slot, so lookups must use the same mapping. The profile list and
  // loaded_stamp stay empty here.
  for (AppKind k : kAllKinds) store.official_data_dirs[index_of(k)] = official_data_dir(k, home, roaming);
  return store;
}

// The position holds only until the list is reordered or shortened; with duplicate ids the first
// one wins.
std::optional<std::size_t> find_profile(const ProfileStore& store, const Uuid& id) {
  for (std::size_t i = 0; i < store.profiles.size(); ++i)
    if (store.profiles[i].id == id) return i;
  return std::nullopt;
}

}  // namespace velmora
