#pragma once
// The owned files: profiles.json and preferences.json, written atomically, and the
// migration of the former product's data.
#include <string>

#include "model/preferences.h"
#include "model/storage.h"

namespace velmora {

// Pretty form of the owned files: two-space indent, ordered members, no trailing newline.
[[nodiscard]] std::string to_pretty_json(const json& value);
// Parent dirs, temp file "<name>.json.tmp", fsync file, rename, fsync folder.
[[nodiscard]] Status write_json_atomically(const fs::path& target, const json& value);

// The whole file as bytes; an Io error with the OS's text when it cannot be read.
[[nodiscard]] Result<std::string> read_file_bytes(const fs::path& file);

[[nodiscard]] Result<std::vector<Profile>> load_profiles(const fs::path& file);  // missing -> empty
[[nodiscard]] Status save_profiles(const ProfileStore& store);
[[nodiscard]] Status reload_profiles(ProfileStore& store);  // on failure the list is unchanged

// Start-up: "Tarnwick" -> "Velmora" under roaming, rewrite of its profiles.json, and the
// legacy wrappers clean-up. Never fails; reports on stderr.
void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir);
void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root);

[[nodiscard]] Preferences load_preferences(const fs::path& file);  // never fails: defaults instead
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p);

// Creates the four roots and loads the list; an error here is a fatal start-up stop.
[[nodiscard]] Status initialize_store(ProfileStore& store);

}  // namespace velmora
