/*
 * Turns JSON argument values into typed ones, or into a serialization error whose text is the
 * reader's reason. A decoder stops at the first fault it meets, so one bad value gives one reason.
 * The composite decoders uuid_list and create_profile_args call the single-value ones and pass
 * their error on unchanged, so a bad id reads the same alone or inside a list. No state is kept
 * between calls.
 */
#include "app/arg_decode.h"

namespace velmora::decode {
namespace {

// The reader's rule for enumerations: a string names the variant; a map with a single key
// names it too, with null as the (unit) content.
template <class T>
Result<T> enumeration(const json& v, std::optional<T> (*parse)(std::string_view), std::string (*unknown)(std::string_view)) {
  // The plain form: the whole string must be a name that `parse` knows, and `unknown` builds the
  // text for one it does not.
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (auto parsed = parse(s)) return *parsed;
    return fail(AppError::serialization(unknown(s)));
  }
  // The map form: {"K": null} gives the same value as "K". An empty map or one with two keys fails
  // on the count before a key is looked at.
  if (v.is_object()) {
    if (v.size() != 1) return fail(AppError::serialization("invalid value: map, expected map with a single key"));
    const auto entry = v.begin();
    const std::string& key = entry.key();
    auto parsed = parse(key);
    // The name is checked before the content, so {"K": 5} with an unknown K reports the name and
    // not the 5.
    if (!parsed) return fail(AppError::serialization(unknown(key)));
    if (!entry.value().is_null()) return fail(AppError::serialization(json_invalid_type(entry.value(), "unit")));
    return *parsed;
  }
  return fail(AppError::serialization(json_invalid_type(v, "string or map")));
}

}  // namespace

Result<std::string> string(const json& v) { return string_from_json(v); }

Result<bool> boolean(const json& v) { return bool_from_json(v); }

Result<Uuid> uuid(const json& v) {
  // A wrong JSON type and a malformed string are different faults with different texts: 5 is an
  // invalid type, "abc" is a parsing failure.
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, kUuidExpected)));
  const auto& s = v.get_ref<const std::string&>();
  if (auto id = parse_uuid(s)) return *id;
  return fail(AppError::serialization("UUID parsing failed: " + uuid_problem(s)));
}

Result<std::vector<Uuid>> uuid_list(const json& v) {
  if (!v.is_array()) return fail(AppError::serialization(json_invalid_type(v, "a sequence")));
  std::vector<Uuid> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto id = uuid(item);
    // The first bad item ends the whole list; no partial list is returned. An empty array is a
    // valid empty list, and repeated ids are kept as sent.
    if (!id) return fail(id.error());
    out.push_back(*id);
  }
  return out;
}

Result<AppKind> app_kind(const json& v) { return enumeration<AppKind>(v, &parse_app_kind, &app_kind_unknown_variant); }

Result<ProfileColor> color(const json& v) { return enumeration<ProfileColor>(v, &parse_color, &color_unknown_variant); }

Result<CreateProfileArgs> create_profile_args(const json& v) {
  if (!v.is_object()) return fail(AppError::serialization(json_invalid_type(v, "struct CreateProfileArgs")));
  CreateProfileArgs out;
  // Members are read in the key order of the reader's map (sorted), and the missing ones
  // are reported afterwards in declaration order.
  bool have_kind = false, have_name = false, have_color = false;
  // A key that is present with null still goes to its decoder and fails there as an invalid type,
  // not as a missing field.
  if (auto it = v.find("appKind"); it != v.end()) {
    auto k = app_kind(*it);
    if (!k) return fail(k.error());
    out.app_kind = *k;
    have_kind = true;
  }
  if (auto it = v.find("color"); it != v.end()) {
    auto c = color(*it);
    if (!c) return fail(c.error());
    out.color = *c;
    have_color = true;
  }
  // No flag is kept for this one because it may be left out; CreateProfileArgs then keeps its own
  // initial value.
  if (auto it = v.find("importDefaultData"); it != v.end()) {
    auto b = boolean(*it);
    if (!b) return fail(b.error());
    out.import_default_data = *b;
  }
  if (auto it = v.find("name"); it != v.end()) {
    auto n = string(*it);
    if (!n) return fail(n.error());
    out.name = std::move(*n);
    have_name = true;
  }
  // Reached only when the members present all decoded. {} reports appKind, while an object with
  // just a bad color reports the color, though appKind is missing too.
  if (!have_kind) return fail(AppError::serialization("missing field `appKind`"));
  if (!have_name) return fail(AppError::serialization("missing field `name`"));
  if (!have_color) return fail(AppError::serialization("missing field `color`"));
  return out;
}

Result<Preferences> preferences(const json& v) {
  if (!v.is_object()) return fail(AppError::serialization(json_invalid_type(v, "struct Preferences")));
  auto p = preferences_from_json(v);
  // Only the detail text is taken over and wrapped again, so the caller gets a serialization error
  // here whatever kind preferences_from_json gave.
  if (!p) return fail(AppError::serialization(p.error().detail()));
  return *p;
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace velmora::decode
