#pragma once
// A profile's launcher removed when the profile goes or its name changes.
#include <filesystem>
#include <string>

#include "model/kinds.h"

namespace velmora {

namespace fs = std::filesystem;

// Removes a profile's launcher, best effort: `text` (from profiles.json, so any text) must
// name a regular file (not a link) with the platform's shortcut extension directly in the
// launcher folder of `kind`; the script of the same name beside it goes too. Anything else
// is left alone with one "[velmora] " line on standard error.
void remove_launcher(const std::string& text, const fs::path& wrappers_root, AppKind kind);

}  // namespace velmora
