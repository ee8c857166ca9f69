#include "model/profile.h"

#include <type_traits>

#include "base/ascii.h"
#include "base/utf8.h"

namespace velmora {

namespace {

Result<std::optional<Timestamp>> optional_timestamp(const json& obj, std::string_view key, bool required) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) return fail(AppError::serialization(json_missing_field(key)));
    return std::optional<Timestamp>{};
  }
  if (it->is_null() && !required) return std::optional<Timestamp>{};
  if (!it->is_string()) return fail(AppError::serialization(json_invalid_type(*it, "an RFC 3339 date and time string")));
  const auto& text = it->get_ref<const std::string&>();
  auto t = parse_rfc3339(text);
  if (!t) return fail(AppError::serialization(json_invalid_value(text, "an RFC 3339 date and time string")));
  return std::optional<Timestamp>{*t};
}

// Paths are bytes on Linux and UTF-16 on Windows; either way the text is lossy UTF-8.
template <class Char>
std::string native_text(std::basic_string_view<Char> units) {
  if constexpr (std::is_same_v<Char, char>) {
    return lossy_utf8(units);
  } else {
    return lossy_utf16(units);
  }
}

}  // namespace

Decoded<AppKind> app_kind_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a known application kind"));
  const auto& text = v.get_ref<const std::string&>();
  if (auto k = parse_app_kind(text)) return *k;
  return std::unexpected(app_kind_unknown_variant(text));
}

Decoded<ProfileColor> color_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, "a known colour"));
  const auto& text = v.get_ref<const std::string&>();
  if (auto c = parse_color(text)) return *c;
  return std::unexpected(color_unknown_variant(text));
}

Decoded<Uuid> uuid_from_json(const json& v) {
  if (!v.is_string()) return std::unexpected(json_invalid_type(v, kUuidExpected));
  const auto& text = v.get_ref<const std::string&>();
  if (auto id = parse_uuid(text)) return *id;
  return std::unexpected(json_invalid_value(text, kUuidExpected));
}

// ---- profiles -------------------------------------------------------------------------

json profile_to_json(const Profile& p, bool with_running) {
  json j = json::object();
  j["id"] = to_string(p.id);
  j["appKind"] = wire_name(p.app_kind);
  j["name"] = p.name;
  j["color"] = wire_name(p.color);
  j["dataDir"] = p.data_dir;
  j["generatedAppPath"] = p.generated_app_path ? json(*p.generated_app_path) : json(nullptr);
  j["createdAt"] = format_rfc3339(p.created_at);
  j["lastLaunchedAt"] = p.last_launched_at ? json(format_rfc3339(*p.last_launched_at)) : json(nullptr);
  if (with_running) j["isRunning"] = p.running;
  return j;
}

Result<Profile> profile_from_json(const json& j) {
  if (!j.is_object()) return fail(AppError::serialization(json_invalid_type(j, "struct Profile")));
  auto required = [&](std::string_view key) -> Result<const json*> {
    auto it = j.find(key);
    if (it == j.end()) return fail(AppError::serialization(json_missing_field(key)));
    return &*it;
  };
  auto reason = [](std::string text) { return fail(AppError::serialization(std::move(text))); };

  Profile p;
  auto id_v = required("id");
  if (!id_v) return fail(id_v.error());
  auto id = uuid_from_json(**id_v);
  if (!id) return reason(id.error());
  p.id = *id;

  if (auto it = j.find("appKind"); it != j.end()) {
    auto k = app_kind_from_json(*it);
    if (!k) return reason(k.error());
    p.app_kind = *k;
  }

  auto name_v = required("name");
  if (!name_v) return fail(name_v.error());
  auto name = string_from_json(**name_v);
  if (!name) return reason(name.error());
  p.name = std::move(*name);

  auto color_v = required("color");
  if (!color_v) return fail(color_v.error());
  auto color = color_from_json(**color_v);
  if (!color) return reason(color.error());
  p.color = *color;

  auto dir_v = required("dataDir");
  if (!dir_v) return fail(dir_v.error());
  auto dir = string_from_json(**dir_v);
  if (!dir) return reason(dir.error());
  p.data_dir = std::move(*dir);

  if (auto it = j.find("generatedAppPath"); it != j.end() && !it->is_null()) {
    auto path = string_from_json(*it);
    if (!path) return reason(path.error());
    p.generated_app_path = std::move(*path);
  }

  auto created = optional_timestamp(j, "createdAt", true);
  if (!created) return fail(created.error());
  p.created_at = **created;

  auto launched = optional_timestamp(j, "lastLaunchedAt", false);
  if (!launched) return fail(launched.error());
  p.last_launched_at = *launched;
  return p;
}

bool names_clash(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

std::string path_text(const fs::path& p) { return native_text(std::basic_string_view<fs::path::value_type>(p.native())); }

}  // namespace velmora
