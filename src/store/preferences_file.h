#pragma once
// preferences.json: read (defaults when there is none), saved, and read again when another
// process changed it.
#include <filesystem>
#include <optional>

#include "model/preferences.h"
#include "platform/files.h"

namespace velmora {

namespace fs = std::filesystem;

// nullopt when there is no file; an error (naming what is wrong) when it cannot be used.
[[nodiscard]] Result<std::optional<Preferences>> read_preferences(const fs::path& file);
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p);
// Saves and records the stamp of what was written.
[[nodiscard]] Status save_preferences(const fs::path& file, const Preferences& p, std::optional<platform::FileStamp>& stamp);
// Reads preferences.json again when its stamp differs from `stamp`; an unreadable or
// invalid file leaves `prefs` as it is.
void refresh_preferences(const fs::path& file, Preferences& prefs, std::optional<platform::FileStamp>& stamp);

}  // namespace velmora
