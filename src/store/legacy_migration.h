#pragma once
// Start-up: the former product's data moved into place.
#include <filesystem>

namespace velmora {

namespace fs = std::filesystem;

// "Tarnwick" -> "Velmora" under roaming, rewrite of its profiles.json, and the legacy
// wrappers clean-up. Never fails; reports on stderr.
void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir);
void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root);

}  // namespace velmora
