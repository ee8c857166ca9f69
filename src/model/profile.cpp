#include "model/profile.h"

#include "base/ascii.h"

namespace velmora {

namespace {

constexpr std::string_view kTimestampExpected = "an RFC 3339 date and time string";

Result<Timestamp> timestamp_from_json(const json& v) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, kTimestampExpected)));
  const auto& text = v.get_ref<const std::string&>();
  if (auto t = parse_rfc3339(text)) return *t;
  return fail(AppError::serialization(json_invalid_value(text, kTimestampExpected)));
}

// One member of a record. A missing required member is "missing field"; a present one that
// does not read gives the reader's reason; both fail as Serialization errors.
template <class T>
Status read_member(const json& record, std::string_view key, Result<T> (*reader)(const json&), T& out, bool required) {
  auto it = record.find(key);
  if (it == record.end()) return required ? fail(AppError::serialization(json_missing_field(key))) : Status{};
  auto value = reader(*it);
  if (!value) return fail(std::move(value.error()));
  out = std::move(*value);
  return {};
}

// An optional member that may also be null.
template <class T>
Status read_nullable(const json& record, std::string_view key, Result<T> (*reader)(const json&), std::optional<T>& out) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  T value{};
  if (auto st = read_member(record, key, reader, value, true); !st) return st;
  out = std::move(value);
  return {};
}

// A path read from the file: text without control characters. The guards judge the whole
// text while the system calls stop at a NUL ("Profiles/claude/\0" would name the kind
// folder itself), and no folder Velmora makes has a control character in its name.
Result<std::string> path_from_json(const json& v) {
  auto text = string_from_json(v);
  if (!text) return text;
  for (unsigned char c : *text)
    if (c < 0x20 || c == 0x7F) return fail(AppError::serialization(json_invalid_value(*text, "a path without control characters")));
  return text;
}

}  // namespace

Result<AppKind> app_kind_from_json(const json& v) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, "a known application kind")));
  const auto& text = v.get_ref<const std::string&>();
  if (auto k = parse_app_kind(text)) return *k;
  return fail(AppError::serialization(app_kind_unknown_variant(text)));
}

Result<ProfileColor> color_from_json(const json& v) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, "a known colour")));
  const auto& text = v.get_ref<const std::string&>();
  if (auto c = parse_color(text)) return *c;
  return fail(AppError::serialization(color_unknown_variant(text)));
}

Result<Uuid> uuid_from_json(const json& v) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, kUuidExpected)));
  const auto& text = v.get_ref<const std::string&>();
  if (auto id = parse_uuid(text)) return *id;
  return fail(AppError::serialization(json_invalid_value(text, kUuidExpected)));
}

// ---- profiles -------------------------------------------------------------------------

json profile_to_json(const Profile& p, bool with_running) {
  json j = json::object();
  // Appended in place: the keys are distinct, so there is nothing for a lookup per member to
  // find, and one allocation holds them all (a list of 20,000 is built at every poll).
  auto& members = j.get_ref<json::object_t&>();
  members.reserve(12);
  auto add = [&](const char* key, json value) { members.emplace_back(key, std::move(value)); };
  add("id", to_string(p.id));
  add("appKind", wire_name(p.app_kind));
  add("name", p.name);
  add("color", wire_name(p.color));
  add("dataDir", p.data_dir);
  add("generatedAppPath", p.wrapper_path ? json(*p.wrapper_path) : json(nullptr));
  add("createdAt", format_rfc3339(p.created_at));
  add("lastLaunchedAt", p.last_launched_at ? json(format_rfc3339(*p.last_launched_at)) : json(nullptr));
  if (p.shared_setup) add("sharedSetup", true);
  if (p.start_folder) add("startFolder", *p.start_folder);
  if (with_running) {
    add("isRunning", p.running);
    if (is_cli(p.app_kind)) add("loginOverride", p.login_override ? json(*p.login_override) : json(nullptr));
  }
  return j;
}

Result<Profile> profile_from_json(const json& j) {
  if (!j.is_object()) return fail(AppError::serialization(json_invalid_type(j, "struct Profile")));
  Profile p;
  // Read in member order, so the first bad member is the one reported.
  const Status members[] = {
      read_member(j, "id", &uuid_from_json, p.id, true),
      read_member(j, "appKind", &app_kind_from_json, p.app_kind, false),
      read_member(j, "name", &string_from_json, p.name, true),
      read_member(j, "color", &color_from_json, p.color, true),
      read_member(j, "dataDir", &path_from_json, p.data_dir, true),
      read_nullable(j, "generatedAppPath", &path_from_json, p.wrapper_path),
      read_member(j, "createdAt", &timestamp_from_json, p.created_at, true),
      read_nullable(j, "lastLaunchedAt", &timestamp_from_json, p.last_launched_at),
      read_member(j, "sharedSetup", &bool_from_json, p.shared_setup, false),
      read_nullable(j, "startFolder", &string_from_json, p.start_folder),
  };
  for (const auto& st : members)
    if (!st) return fail(st.error());
  return p;
}

bool names_clash(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

}  // namespace velmora
