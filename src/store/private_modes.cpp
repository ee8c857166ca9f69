#include "store/private_modes.h"

#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/private_modes.h"

namespace velmora {

void restrict_store_modes(const StorageRoots& roots, const fs::path& home, const std::vector<Profile>& profiles) {
  for (const fs::path& p : {roots.app_support_root, roots.profiles_root, roots.backups_root, roots.profiles_config,
                            roots.app_support_root / "preferences.json"})
    (void)platform::restrict_to_owner(p);
  // The home folder's real path once, not once per profile.
  const DataDirGuard guard(home);
  for (const Profile& p : profiles) {
    // Only a folder the guards take for Velmora's own: inside a kind folder of Profiles/,
    // reached without a link, never the home folder. A data folder the user keeps elsewhere
    // (or that ".." leads out to) is the user's, and so are its modes.
    if (guard.reason(p.data_dir)) continue;
    if (auto dir = deletable_data_dir(p.data_dir, roots.profiles_root)) (void)platform::restrict_to_owner(*dir);
  }
}

}  // namespace velmora
