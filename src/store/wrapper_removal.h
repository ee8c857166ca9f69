#pragma once
// A profile's wrapper removed when the profile goes or its name changes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/kinds.h"
#include "model/profile.h"

namespace velmora {

namespace fs = std::filesystem;

// Removes a profile's wrapper, best effort: `text` (from profiles.json, so any text) must
// name a regular file (not a link) with the platform's shortcut extension directly in the
// wrapper folder of `kind`; the script of the same name beside it goes too. Anything else
// is left alone with one "[velmora] " line on standard error.
void remove_wrapper(const std::string& text, const fs::path& wrappers_root, AppKind kind);

// Whether any of `profiles` records `path` as its wrapper (a list written when two names
// could share one file may hold it twice): such a wrapper is not removed.
[[nodiscard]] bool wrapper_recorded(const std::vector<Profile>& profiles, const std::string& path);
// Records `path` as the wrapper of `profiles[index]`; returns the wrapper it had before
// when that is another file no profile records any more, to be removed once the list is
// saved (a wrapper written under an earlier naming rule).
[[nodiscard]] std::optional<std::string> record_wrapper(std::vector<Profile>& profiles, std::size_t index, const std::string& path);

}  // namespace velmora
