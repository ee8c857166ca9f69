#pragma once
// Where Velmora keeps its data, and the in-memory profile list with those roots.
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "model/profile.h"
#include "platform/files.h"

namespace velmora {

struct StorageRoots {
  fs::path app_support_root;  // roaming + "Velmora"
  fs::path profiles_root;     // + "Profiles"
  fs::path profiles_config;   // + "profiles.json"
  fs::path backups_root;      // + "Profile Backups"
  fs::path wrappers_root;     // platform rule (home-based)
};

struct ProfileStore {
  StorageRoots roots;
  std::array<fs::path, kKindCount> official_data_dirs;  // indexed by AppKind
  std::vector<Profile> profiles;
  // profiles.json as last read or written by this process: another process's change shows
  // as a different stamp.
  std::optional<platform::FileStamp> loaded_stamp;
  fs::path home;  // the user's home folder: no data folder may be it or hold it
};

// Pure: derives roots from the two user folders (the wrapper root follows the platform
// layer's rule, passed in so this stays testable).
[[nodiscard]] ProfileStore resolve_storage_roots(const fs::path& home, const fs::path& roaming, const fs::path& wrappers_root);

[[nodiscard]] std::optional<std::size_t> find_profile(const ProfileStore& store, const Uuid& id);

}  // namespace velmora
