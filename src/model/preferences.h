#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "base/json_fwd.h"
#include "model/shared_items.h"

namespace velmora {

// The user's settings as held in memory and in preferences.json.
enum class Theme : std::uint8_t { Light, Dark, System };
enum class Language : std::uint8_t { Zh, En, Ja };

struct Preferences {
  Theme theme = Theme::System;
  bool auto_generate_wrappers = true;
  Language language = Language::Zh;
  bool first_run_completed = false;
  bool global_shortcuts_enabled = true;
  std::optional<std::string> last_launched_profile_id;
  bool auto_purge_cache_on_stop = false;
  bool profile_commands_enabled = false;  // per-profile commands in the user's bin folder
  bool start_at_login = false;            // written last, so older files read as before
  SharedItemChoice shared_items;          // written only once the user has chosen
  friend bool operator==(const Preferences&, const Preferences&) = default;
};

[[nodiscard]] json preferences_to_json(const Preferences& p);
// Missing members take defaults; wrong types or unknown theme/language fail with the
// reader's reason (used both for the file and for update_preferences' argument).
[[nodiscard]] Result<Preferences> preferences_from_json(const json& j);

}  // namespace velmora
