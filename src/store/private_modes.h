#pragma once
// An installation made by an earlier version has folders and lists other local users may
// read (0755/0644). Opening the store closes them, as new ones are made.
#include <vector>

#include "model/profile.h"
#include "model/storage.h"

namespace velmora {

// The application root, Profiles, Profile Backups, every profile's data folder listed in
// profiles.json, and profiles.json / preferences.json lose group and other access, when
// this user owns them. A data folder too broad to be a profile's (the home folder, a
// relative path, ...) and links are left as they are. Never fails: what cannot be changed
// stays. `profiles` is the list as just read from profiles.json.
void restrict_store_modes(const StorageRoots& roots, const fs::path& home, const std::vector<Profile>& profiles);

}  // namespace velmora
