#pragma once
// The owned files: profiles.json and preferences.json, written atomically, and the
// migration of the former product's data.
#include <string>
#include <string_view>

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
// Waits a few seconds at most (platform::kLockWaitLimit), then fails naming the lock file and
// its holder. Taken before any in-process mutex, so that waiting for it never blocks a thread
// that needs only the memory.
[[nodiscard]] Result<platform::FileLock> lock_owned_file(const fs::path& file);
// Reads the list again only when another process changed the file since this one last read
// or wrote it (its stamp differs); on failure the list is unchanged.
[[nodiscard]] Status refresh_profiles(ProfileStore& store);
// Reads preferences.json again when its stamp differs from `stamp`; an unreadable or
// invalid file leaves `prefs` as it is.
void refresh_preferences(const fs::path& file, Preferences& prefs, std::optional<platform::FileStamp>& stamp);

// Start-up: "Tarnwick" -> "Velmora" under roaming, rewrite of its profiles.json, and the
// legacy wrappers clean-up. Never fails; reports on stderr.
void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir);
void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root);

[[nodiscard]] Preferences load_preferences(const fs::path& file);  // never fails: defaults instead
// nullopt when there is no file; an error (naming what is wrong) when it cannot be used.
[[nodiscard]] Result<std::optional<Preferences>> read_preferences(const fs::path& file);
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p);
// Saves and records the stamp of what was written.
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p, std::optional<platform::FileStamp>& stamp);

// Creates the four roots, loads the list and sweeps what interrupted work left behind; an
// error here is a fatal start-up stop.
[[nodiscard]] Status initialize_store(ProfileStore& store);

// Work in progress inside the profiles root is named "<prefix><pid>-<tail>-<random>", so a
// start-up can tell an abandoned one (its process is gone) from one running right now.
inline constexpr std::string_view kDeletingPrefix = ".deleting-";   // in Profiles/: a wipe
inline constexpr std::string_view kImportingPrefix = ".importing-";  // in Profiles/<kind>/: a copy
[[nodiscard]] fs::path work_in_progress_path(const fs::path& folder, std::string_view prefix, std::string_view tail);
// Folders under Profiles/<kind>/ that no profile of the list names (hidden ones left out).
[[nodiscard]] std::vector<fs::path> unowned_profile_folders(const ProfileStore& store);
// Removes empty unowned profile folders, abandoned wipes and imports, and the temporary files of interrupted saves (under
// each file's lock, skipped when it is busy). Never fails; reports on stderr.
void sweep_leftovers(const ProfileStore& store);

}  // namespace velmora
