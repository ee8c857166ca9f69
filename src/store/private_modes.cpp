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
    // Only a folder that may be a profile's: never the home folder or one that holds it.
    if (!guard.reason(p.data_dir))
      (void)platform::restrict_to_owner(is_plain_absolute(p.data_dir) ? text_path(p.data_dir) : lexical_path(p.data_dir));
  }
}

}  // namespace velmora
