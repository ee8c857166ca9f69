#pragma once
// The store at start-up: its folders made, the list loaded, and what interrupted work left
// behind swept away; the names that work in progress takes so that a sweep can tell.
#include <string_view>
#include <vector>

#include "model/storage.h"

namespace velmora {

// Creates the four roots, loads the list and sweeps what interrupted work left behind; an
// error here is a fatal start-up stop.
[[nodiscard]] Status initialize_store(ProfileStore& store);

// Work in progress inside the profiles root is named "<prefix><pid>.<start>-<tail>-<random>"
// (<start>: the process's start time), so a start-up can tell an abandoned one (its process
// is gone, or the pid now names a later process) from one running right now. Names of an
// earlier version, "<prefix><pid>-<tail>-<random>", are judged by the pid alone.
inline constexpr std::string_view kDeletingPrefix = ".deleting-";    // in Profiles/ and in Profile Backups/<kind>/: a removal
inline constexpr std::string_view kImportingPrefix = ".importing-";  // in Profiles/<kind>/: a copy
// Files in Profiles/ that finish a change the next start would otherwise not see through:
inline constexpr std::string_view kPendingPrefix = ".pending-";      // a folder that goes unless the list names it
inline constexpr std::string_view kRestoringPrefix = ".restoring-";  // a restore between its two renames
[[nodiscard]] fs::path work_in_progress_path(const fs::path& folder, std::string_view prefix, std::string_view tail);

// Writes (and flushes) a marker saying that `folder` is to be removed unless the list names
// it: written under the list's lock before a folder is placed (create) or before the list
// that no longer names it is saved (wipe), removed once the change is through.
[[nodiscard]] Result<fs::path> mark_pending_folder(const fs::path& profiles_root, std::string_view tail, const fs::path& folder);
// Writes (and flushes) a marker saying that `backup` is to be moved to `data_dir` if the
// data folder is missing: a restore interrupted between its renames is finished.
[[nodiscard]] Result<fs::path> mark_restoring(const fs::path& profiles_root, std::string_view tail, const fs::path& data_dir,
                                              const fs::path& backup);
// Removes a marker once its change is through (already gone is fine).
void remove_marker(const fs::path& marker);
// Folders under Profiles/<kind>/ that no profile of the list names (hidden ones left out).
[[nodiscard]] std::vector<fs::path> unowned_profile_folders(const ProfileStore& store);
// Removes abandoned wipes and imports; under the list's lock, against the list on disk as it
// stands then, finishes the markers of interrupted changes and removes empty unowned profile
// folders; removes the temporary files of interrupted saves (under each file's lock). A lock
// that is busy skips its part until the next start. Never fails; reports on stderr.
void sweep_leftovers(const ProfileStore& store);

}  // namespace velmora
