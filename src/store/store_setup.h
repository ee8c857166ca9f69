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

// Work in progress inside the profiles root is named "<prefix><pid>-<tail>-<random>", so a
// start-up can tell an abandoned one (its process is gone) from one running right now.
inline constexpr std::string_view kDeletingPrefix = ".deleting-";    // in Profiles/: a wipe
inline constexpr std::string_view kImportingPrefix = ".importing-";  // in Profiles/<kind>/: a copy
[[nodiscard]] fs::path work_in_progress_path(const fs::path& folder, std::string_view prefix, std::string_view tail);
// Folders under Profiles/<kind>/ that no profile of the list names (hidden ones left out).
[[nodiscard]] std::vector<fs::path> unowned_profile_folders(const ProfileStore& store);
// Removes empty unowned profile folders, abandoned wipes and imports, and the temporary files of interrupted saves (under
// each file's lock, skipped when it is busy). Never fails; reports on stderr.
void sweep_leftovers(const ProfileStore& store);

}  // namespace velmora
