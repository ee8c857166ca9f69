#pragma once
// A profile as stored in profiles.json, and its reader and writer.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "model/colors.h"
#include "model/json_reader.h"
#include "model/kinds.h"
#include "model/timestamps.h"
#include "model/uuid.h"

namespace velmora {

struct Profile {
  Uuid id;
  AppKind app_kind = AppKind::Claude;
  std::string name;
  ProfileColor color = ProfileColor::Orange;
  std::string data_dir;
  std::optional<std::string> wrapper_path;  // the wrapper's shortcut; stored as "generatedAppPath"
  Timestamp created_at{};
  std::optional<Timestamp> last_launched_at;
  bool running = false;  // transient; never persisted
  // Transient, CLI kinds in list_profiles: the variable set where Velmora runs that wins
  // over this profile's login.
  std::optional<std::string> login_override;
  // CLI kinds: the shared setup (instructions, settings, commands...) is linked into the
  // profile's folder. Written to the file only when on, so older lists read as before.
  bool shared_setup = false;
  // CLI kinds: the folder a launch from the desktop starts the tool in (absolute). Written
  // only when set, after sharedSetup.
  std::optional<std::string> start_folder;
};

// Eight members in file order (then "sharedSetup": true when on, "startFolder" when set);
// `with_running` appends isRunning, and for CLI kinds loginOverride (list_profiles only).
[[nodiscard]] json profile_to_json(const Profile& p, bool with_running = false);
// Reader rules: appKind defaults to claude, optional members default to null, extra keys
// ignored, missing required key -> Serialization error naming it.
[[nodiscard]] Result<Profile> profile_from_json(const json& j);

// The file reader's typed values (strings only; the reason text on failure).
[[nodiscard]] Result<AppKind> app_kind_from_json(const json& v);
[[nodiscard]] Result<ProfileColor> color_from_json(const json& v);
[[nodiscard]] Result<Uuid> uuid_from_json(const json& v);

[[nodiscard]] bool names_clash(std::string_view a, std::string_view b);  // ASCII case folding only

}  // namespace velmora
