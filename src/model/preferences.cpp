#include "model/preferences.h"

#include <array>

#include "model/json_reader.h"
#include "model/profile.h"

namespace velmora {

namespace {

// Both directions use the index as the enum value, so this order must match Theme's, and
// kLanguages must match Language's.
constexpr std::array<std::string_view, 3> kThemes{"light", "dark", "system"};
constexpr std::array<std::string_view, 3> kLanguages{"zh", "en", "ja"};

template <class Enum, std::size_t N>
Result<Enum> enum_from_json(const json& v, const std::array<std::string_view, N>& names) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, "a variant name")));
  const auto& text = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < N; ++i) {
    if (text == names[i]) return static_cast<Enum>(i);
  }
  return fail(AppError::serialization(unknown_variant(text, names)));
}

}  // namespace

json preferences_to_json(const Preferences& p) {
  json j = json::object();
  j["theme"] = kThemes[static_cast<std::size_t>(p.theme)];
  j["autoGenerateWrappers"] = p.auto_generate_wrappers;
  j["language"] = kLanguages[static_cast<std::size_t>(p.language)];
  j["firstRunCompleted"] = p.first_run_completed;
  j["globalShortcutsEnabled"] = p.global_shortcuts_enabled;
  j["lastLaunchedProfileId"] = p.last_launched_profile_id ? json(*p.last_launched_profile_id) : json(nullptr);
  j["autoPurgeCacheOnStop"] = p.auto_purge_cache_on_stop;
  j["profileCommandsEnabled"] = p.profile_commands_enabled;
  j["startAtLogin"] = p.start_at_login;
  // Left out when empty; the reader takes a missing member as the default.
  if (!p.shared_items.empty()) j["sharedItems"] = shared_item_choice_to_json(p.shared_items);
  return j;
}

Result<Preferences> preferences_from_json(const json& j) {
  if (!j.is_object()) return fail(AppError::serialization(json_invalid_type(j, "struct Preferences")));
  Preferences p;  // members not given keep their defaults
  auto flag = [&](std::string_view key, bool& out) -> Status {
    auto it = j.find(key);
    if (it == j.end()) return {};
    auto v = bool_from_json(*it);
    if (!v) return fail(v.error());
    out = *v;
    return {};
  };

  if (auto it = j.find("theme"); it != j.end()) {
    auto v = enum_from_json<Theme>(*it, kThemes);
    if (!v) return fail(v.error());
    p.theme = *v;
  }
  if (auto st = flag("autoGenerateWrappers", p.auto_generate_wrappers); !st) return fail(st.error());
  if (auto it = j.find("language"); it != j.end()) {
    auto v = enum_from_json<Language>(*it, kLanguages);
    if (!v) return fail(v.error());
    p.language = *v;
  }
  if (auto st = flag("firstRunCompleted", p.first_run_completed); !st) return fail(st.error());
  if (auto st = flag("globalShortcutsEnabled", p.global_shortcuts_enabled); !st) return fail(st.error());
  if (auto it = j.find("lastLaunchedProfileId"); it != j.end() && !it->is_null()) {
    // Kept in the canonical text form so it compares equal to the profile's id.
    auto id = uuid_from_json(*it);
    if (!id) return fail(id.error());
    p.last_launched_profile_id = to_string(*id);
  }
  if (auto st = flag("autoPurgeCacheOnStop", p.auto_purge_cache_on_stop); !st) return fail(st.error());
  if (auto st = flag("profileCommandsEnabled", p.profile_commands_enabled); !st) return fail(st.error());
  if (auto st = flag("startAtLogin", p.start_at_login); !st) return fail(st.error());
  if (auto it = j.find("sharedItems"); it != j.end() && !it->is_null()) {
    auto choice = shared_item_choice_from_json(*it);
    if (!choice) return fail(choice.error());
    p.shared_items = std::move(*choice);
  }
  return p;
}

}  // namespace velmora
