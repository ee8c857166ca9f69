#pragma once
// The owned files: profiles.json and preferences.json, written atomically, and the
// migration of the former product's data.
#include <string>

#include "model/preferences.h"
#include "model/storage.h"

namespace velmora {

// Pretty form of the owned files: two-space indent, ordered members, no trailing newline.
[[nodiscard]] std::string to_pretty_json(const json& value);
// Parent dirs, a temp file of this writer only ("<name>.json.<random>.tmp"), fsync file,
// rename, fsync folder. A failed write removes its temp file.
[[nodiscard]] Status write_json_atomically(const fs::path& target, const json& value);

// The whole file as bytes; an Io error with the OS's text when it cannot be read.
[[nodiscard]] Result<std::string> read_file_bytes(const fs::path& file);

[[nodiscard]] Result<std::vector<Profile>> load_profiles(const fs::path& file);  // missing -> empty
[[nodiscard]] Status save_profiles(const ProfileStore& store);
[[nodiscard]] Status save_profiles(ProfileStore& store);     // also records what it wrote
[[nodiscard]] Status reload_profiles(ProfileStore& store);  // on failure the list is unchanged

// Every change of an owned file happens under an exclusive lock on "<name>.json.lock"
// beside it, so velmoractl and the app never overwrite each other's changes.
[[nodiscard]] Result<platform::FileLock> lock_owned_file(const fs::path& file);
// The lock of profiles.json, with the list brought up to date when another process has
// changed the file since this one last read or wrote it. Hold it from before the profile
// is looked up until after the save.
[[nodiscard]] Result<platform::FileLock> lock_profiles(ProfileStore& store);
// Reads preferences.json again when its stamp differs from `stamp`; an unreadable or
// invalid file leaves `prefs` as it is.
void refresh_preferences(const fs::path& file, Preferences& prefs, std::optional<platform::FileStamp>& stamp);

// Start-up: "Tarnwick" -> "Velmora" under roaming, rewrite of its profiles.json, and the
// legacy wrappers clean-up. Never fails; reports on stderr.
void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir);
void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root);

[[nodiscard]] Preferences load_preferences(const fs::path& file);  // never fails: defaults instead
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p);
// Saves and records the stamp of what was written.
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p, std::optional<platform::FileStamp>& stamp);

// Creates the four roots and loads the list; an error here is a fatal start-up stop.
[[nodiscard]] Status initialize_store(ProfileStore& store);

}  // namespace velmora
