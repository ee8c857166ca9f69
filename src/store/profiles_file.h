#pragma once
// profiles.json: the profile list read, saved and read again when another process changed it.
#include <string>
#include <string_view>
#include <vector>

#include "model/storage.h"

namespace velmora {

[[nodiscard]] Result<std::vector<Profile>> load_profiles(const fs::path& file);  // missing -> empty
// The file's text read as the list, with load_profiles' checks and refusals.
[[nodiscard]] Result<std::vector<Profile>> parse_profiles_text(std::string_view bytes);
// What save_profiles writes: to_pretty_json of the list's JSON, made without its tree.
[[nodiscard]] std::string profiles_file_text(const std::vector<Profile>& profiles);
[[nodiscard]] Status save_profiles(const ProfileStore& store);
[[nodiscard]] Status save_profiles(ProfileStore& store);    // also records what it wrote
[[nodiscard]] Status reload_profiles(ProfileStore& store);  // on failure the list is unchanged
// Reads the list again only when another process changed the file since this one last read
// or wrote it (its stamp differs); on failure the list is unchanged.
[[nodiscard]] Status refresh_profiles(ProfileStore& store);

}  // namespace velmora
