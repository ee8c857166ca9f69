#include "store/private_modes.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/private_modes.h"

namespace velmora {

namespace {

// The names in each kind folder, listed once: a profile whose folder is not among them has
// nothing to change, and is passed over without a system call of its own. A folder that
// cannot be listed (other than by being missing) is not known, and each of its profiles is
// checked as before.
struct KindFolders {
  std::string profiles_root;
  std::array<std::optional<std::unordered_set<std::string>>, kKindCount> names;

  explicit KindFolders(const fs::path& root) : profiles_root(path_text(root)) {
    if (!is_plain_absolute(profiles_root)) return;
    for (AppKind kind : kAllKinds) {
      std::unordered_set<std::string> found;
      std::error_code ec;
      const fs::path folder = root / std::string(kind_folder(kind));
      fs::directory_iterator it(folder, ec), end;
      if (ec && ec != std::errc::no_such_file_or_directory) continue;
      for (; !ec && it != end; it.increment(ec)) found.insert(path_text(it->path().filename()));
      if (!ec || ec == std::errc::no_such_file_or_directory) names[index_of(kind)] = std::move(found);
    }
  }

  // Whether `data_dir` is a plain path naming one entry of a listed kind folder that is
  // not there.
  [[nodiscard]] bool surely_missing(std::string_view data_dir) const {
    if (!is_plain_absolute(data_dir) || !data_dir.starts_with(profiles_root) || data_dir.size() <= profiles_root.size() + 1 ||
        data_dir[profiles_root.size()] != '/')
      return false;
    const std::string_view below = data_dir.substr(profiles_root.size() + 1);
    for (AppKind kind : kAllKinds) {
      const std::string_view folder = kind_folder(kind);
      if (below.size() <= folder.size() + 1 || !below.starts_with(folder) || below[folder.size()] != '/') continue;
      const std::string_view name = below.substr(folder.size() + 1);
      const auto& listed = names[index_of(kind)];
      return listed && name.find('/') == std::string_view::npos && !listed->contains(std::string(name));
    }
    return false;
  }
};

}  // namespace

void restrict_store_modes(const StorageRoots& roots, const fs::path& home, const std::vector<Profile>& profiles) {
  for (const fs::path& p : {roots.app_support_root, roots.profiles_root, roots.backups_root, roots.profiles_config,
                            roots.app_support_root / "preferences.json"})
    (void)platform::restrict_to_owner(p);
  // The home folder's real path once, not once per profile.
  const DataDirGuard guard(home);
  const KindFolders listed(roots.profiles_root);
  for (const Profile& p : profiles) {
    // Only a folder the guards take for Velmora's own: inside a kind folder of Profiles/,
    // reached without a link, never the home folder. A data folder the user keeps elsewhere
    // (or that ".." leads out to) is the user's, and so are its modes.
    if (listed.surely_missing(p.data_dir) || guard.reason(p.data_dir)) continue;
    if (auto dir = deletable_data_dir(p.data_dir, roots.profiles_root)) (void)platform::restrict_to_owner(*dir);
  }
}

}  // namespace velmora
