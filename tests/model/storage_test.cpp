// Storage roots derived from the user folders, and lookups in the profile list.
#include "model/storage.h"

#include <gtest/gtest.h>

#include "support/profile_fixtures.h"

namespace velmora {
namespace {

using testing::full_profile;

TEST(StorageRoots, RoamingAndHomeEachFeedTheirOwnFolders) {
  // A redirected roaming folder carries the data; wrappers and CLI homes stay with home.
  const ProfileStore s = resolve_storage_roots("/home/u", "/mnt/share/roaming", "/home/u/.local/share/applications/velmora");
  // The application folder and all that lies in it come from the second argument.
  EXPECT_EQ(s.roots.app_support_root, "/mnt/share/roaming/Velmora");
  EXPECT_EQ(s.roots.profiles_root, "/mnt/share/roaming/Velmora/Profiles");
  EXPECT_EQ(s.roots.profiles_config, "/mnt/share/roaming/Velmora/profiles.json");
  EXPECT_EQ(s.roots.backups_root, "/mnt/share/roaming/Velmora/Profile Backups");
  // The wrapper folder is taken exactly as passed in, with nothing appended.
  EXPECT_EQ(s.roots.wrappers_root, "/home/u/.local/share/applications/velmora");
  // The desktop kinds' own folders follow the roaming folder, while the console kinds use dot
  // folders in home. The array is indexed by kind, so a mixed-up order would show here.
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::Claude)], "/mnt/share/roaming/Claude");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::ClaudeCli)], "/home/u/.claude");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::Codex)], "/mnt/share/roaming/Codex");
  EXPECT_EQ(s.official_data_dirs[index_of(AppKind::CodexCli)], "/home/u/.codex");
  // Resolving only works out paths; the profile list starts empty.
  EXPECT_TRUE(s.profiles.empty());
}

TEST(StorageLookup, UpperCaseIdInFileIsFoundByLowerCaseId) {
  json j = full_profile();
  j["id"] = "3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C";
  ProfileStore store;
  store.profiles.push_back(*profile_from_json(full_profile()));
  // The first profile gets a different id, so the right answer is index 1 and a lookup that just
  // took the first entry would fail.
  store.profiles.back().id = *parse_uuid("00000000-0000-4000-8000-000000000001");
  store.profiles.push_back(*profile_from_json(j));
  EXPECT_EQ(find_profile(store, *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c")), 1U);
  // This id differs from the stored one in its last digit alone, and a near match must find
  // nothing.
  EXPECT_FALSE(find_profile(store, *parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9d")));
}

}  // namespace
}  // namespace velmora
