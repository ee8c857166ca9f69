/*
 * Turns JSON argument values into typed values, or into the text that says why a value was
 * refused. The small decoders check the JSON type and leave the reading of names and ids to the
 * model's parsers; the list and struct decoders call them for each element or member and pass the
 * first error up unchanged. No state is kept between calls. The two text builders at the end word
 * a missing key and wrap a decoder's reason for the command layer.
 */
#include "app/arg_decode.h"

namespace velmora::decode {
namespace {

// The reader's rule for enumerations: a string names the variant; a map with a single key
// names it too, with null as the (unit) content.
template <class T>
Decoded<T> enumeration(const json& v, std::optional<T> (*parse)(std::string_view), std::string (*unknown)(std::string_view)) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (auto parsed = parse(s)) return *parsed;
    return Unexpected(unknown(s));
  }
  if (v.is_object()) {
    // Both {} and a map with two keys stop here, so the entry taken from begin() below exists and
    // is the only one.
    if (v.size() != 1) return Unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto entry = v.begin();
    const std::string& key = entry.key();
    auto parsed = parse(key);
    if (!parsed) return Unexpected(unknown(key));
    // The name is checked before the content: an unknown name holding 5 is reported as an unknown
    // variant, a known name holding 5 as a wrong type.
    if (!entry.value().is_null()) return Unexpected(json_invalid_type(entry.value(), "unit"));
    return *parsed;
  }
  return Unexpected(json_invalid_type(v, "string or map"));
}

}  // namespace

Decoded<std::string> string(const json& v) { return string_from_json(v); }

Decoded<bool> boolean(const json& v) { return bool_from_json(v); }

Decoded<Uuid> uuid(const json& v) {
  if (!v.is_string()) return Unexpected(json_invalid_type(v, kUuidExpected));
  const auto& s = v.get_ref<const std::string&>();
  if (auto id = parse_uuid(s)) return *id;
  return Unexpected("UUID parsing failed: " + uuid_problem(s));
}

Decoded<std::vector<Uuid>> uuid_list(const json& v) {
  if (!v.is_array()) return Unexpected(json_invalid_type(v, "a sequence"));
  std::vector<Uuid> out;
  out.reserve(v.size());
  // Order and duplicates are kept and an empty array gives an empty list. One bad item refuses the
  // whole list, with that item's reason and without its position.
  for (const auto& item : v) {
    auto id = uuid(item);
    if (!id) return Unexpected(id.error());
    out.push_back(*id);
  }
  return out;
}

Decoded<AppKind> app_kind(const json& v) { return enumeration<AppKind>(v, &parse_app_kind, &app_kind_unknown_variant); }

Decoded<ProfileColor> color(const json& v) { return enumeration<ProfileColor>(v, &parse_color, &color_unknown_variant); }

Decoded<CreateProfileArgs> create_profile_args(const json& v) {
  if (!v.is_object()) return Unexpected(json_invalid_type(v, "struct CreateProfileArgs"));
  CreateProfileArgs out;
  // Members are read in the key order of the reader's map (sorted), and the missing ones
  // are reported afterwards in declaration order.
  bool have_kind = false, have_name = false, have_color = false;
  if (auto it = v.find("appKind"); it != v.end()) {
    auto k = app_kind(*it);
    if (!k) return Unexpected(k.error());
    out.app_kind = *k;
    have_kind = true;
  }
  if (auto it = v.find("color"); it != v.end()) {
    auto c = color(*it);
    if (!c) return Unexpected(c.error());
    out.color = *c;
    have_color = true;
  }
  // This member has no have_ flag because it may be absent; out then keeps the default from
  // CreateProfileArgs. Keys not looked up here are ignored.
  if (auto it = v.find("importDefaultData"); it != v.end()) {
    auto b = boolean(*it);
    if (!b) return Unexpected(b.error());
    out.import_default_data = *b;
  }
  if (auto it = v.find("name"); it != v.end()) {
    auto n = string(*it);
    if (!n) return Unexpected(n.error());
    out.name = std::move(*n);
    have_name = true;
  }
  // Reached only when the members present were all readable: a bad color with no appKind is
  // answered with the color's reason.
  if (!have_kind) return Unexpected(std::string("missing field `appKind`"));
  if (!have_name) return Unexpected(std::string("missing field `name`"));
  if (!have_color) return Unexpected(std::string("missing field `color`"));
  return out;
}

Decoded<Preferences> preferences(const json& v) {
  if (!v.is_object()) return Unexpected(json_invalid_type(v, "struct Preferences"));
  auto p = preferences_from_json(v);
  // Only the detail is passed on, since the caller puts its own text around the reason.
  if (!p) return Unexpected(p.error().detail());
  return *p;
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace velmora::decode
