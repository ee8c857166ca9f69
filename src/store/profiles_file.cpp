#include "store/profiles_file.h"

#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/json.h"
#include "store/owned_files.h"

namespace velmora {

namespace {

Result<std::vector<Profile>> parse_profiles(const std::string& bytes) {
  json doc;
  try {
    doc = parse_json(bytes);
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
  if (!doc.is_array()) return fail(AppError::serialization(json_invalid_type(doc, "a sequence")));
  std::vector<Profile> profiles;
  profiles.reserve(doc.size());
  std::unordered_set<std::string> ids;
  ids.reserve(doc.size());
  for (const auto& element : doc) {
    auto p = profile_from_json(element);
    if (!p) return fail(p.error());
    // Two entries with one id would be acted on as one (a delete would take either); a
    // hand-edited list with a repeat is refused by name rather than guessed at.
    std::string id = to_string(p->id);
    if (!ids.insert(id).second) return fail(AppError::serialization("duplicate profile id " + id));
    profiles.push_back(std::move(*p));
  }
  return profiles;
}

}  // namespace

Result<std::vector<Profile>> load_profiles(const fs::path& file) {
  // Missing (or a link to nothing yet) reads as empty; anything else that is there must be
  // a regular file, read without blocking.
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return std::vector<Profile>{};
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail(bytes.error());
  return parse_profiles(*bytes);
}

Status save_profiles(const ProfileStore& store) {
  json list = json::array();
  for (const auto& p : store.profiles) list.push_back(profile_to_json(p));
  return write_json_atomically(store.roots.profiles_config, list);
}

Status save_profiles(ProfileStore& store) {
  if (auto st = save_profiles(std::as_const(store)); !st) return st;
  store.loaded_stamp = platform::file_stamp(store.roots.profiles_config);
  return {};
}

Status reload_profiles(ProfileStore& store) {
  // Stamped before reading: a change made meanwhile shows as a difference next time.
  const auto stamp = platform::file_stamp(store.roots.profiles_config);
  auto loaded = load_profiles(store.roots.profiles_config);
  if (!loaded) return fail(loaded.error());
  store.profiles = std::move(*loaded);
  store.loaded_stamp = stamp;
  return {};
}

Status refresh_profiles(ProfileStore& store) {
  const fs::path& file = store.roots.profiles_config;
  // Only a file (or its absence) can hold another writer's change; something else in its
  // place keeps this list, and the save reports why it cannot be written.
  const bool readable_kind = platform::is_regular_file(file) || platform::file_type(file) == platform::FileType::Missing;
  if (readable_kind && platform::file_stamp(file) != store.loaded_stamp) return reload_profiles(store);
  return {};
}

}  // namespace velmora
