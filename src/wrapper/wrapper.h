#pragma once
// Per-profile wrappers: a script where the kind needs an environment variable, and a
// shortcut that starts the isolated instance without Velmora.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/installed_app.h"
#include "model/profile.h"
#include "platform/launchers.h"

namespace velmora {

// The name with " * / : < > ? \ | % ! and control characters each replaced by "-"; nothing
// trimmed.
[[nodiscard]] std::string safe_name(std::string_view name);
// Kind label, " - ", safe name, and " (<first 8 hex digits of the id>)" when the safe name
// is not the name itself or ends in a dot or space: unique per profile of a kind.
[[nodiscard]] std::string base_name(AppKind kind, std::string_view name, const Uuid& id);
[[nodiscard]] fs::path wrapper_folder(const fs::path& wrappers_root, AppKind kind);
// "Velmora — {display name} ({name})".
[[nodiscard]] std::string wrapper_description(AppKind kind, std::string_view name);

// What generate_wrapper_files writes for a profile and an installation.
struct WrapperPlan {
  std::optional<platform::WrapperScript> script;
  fs::path script_path;
  fs::path shortcut_path;
  platform::ShortcutSpec shortcut;
};
// A console tool's wrapper starts it in `start_folder` (the profile's start folder, as the
// app layer resolved it); without one, in the wrapper's own folder.
[[nodiscard]] WrapperPlan plan_wrapper(const Profile& profile, const InstalledApp& app, const fs::path& wrappers_root,
                                       const std::optional<std::string>& start_folder = std::nullopt);

// Writes the script (where needed) and the shortcut; returns the shortcut's path.
[[nodiscard]] Result<fs::path> write_wrapper_files(const WrapperPlan& plan);

struct RegenerateResult {
  std::vector<std::string> succeeded;
  std::vector<std::string> failed;
};
[[nodiscard]] json regenerate_result_to_json(const RegenerateResult& r);

}  // namespace velmora
