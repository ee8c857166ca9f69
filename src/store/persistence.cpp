#include "store/persistence.h"
#include "store/private_modes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/files.h"

namespace velmora {

namespace {

// errno after a failed stream operation; streams do not promise to leave it set.
int stream_errno() { return errno != 0 ? errno : EIO; }

Result<std::vector<Profile>> parse_profiles(const std::string& bytes) {
  json doc;
  try {
    doc = json::parse(bytes);
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
  if (!doc.is_array()) return fail(AppError::serialization(json_invalid_type(doc, "a sequence")));
  std::vector<Profile> profiles;
  profiles.reserve(doc.size());
  for (const auto& element : doc) {
    auto p = profile_from_json(element);
    if (!p) return fail(p.error());
    profiles.push_back(std::move(*p));
  }
  return profiles;
}

std::string temp_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (!platform::secure_random(&bits, sizeof bits)) bits = 0;
  bits ^= counter.fetch_add(1) + 1;  // distinct within this process even without randomness
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

fs::path lock_path_of(const fs::path& file) {
  fs::path p = file;
  p += ".lock";
  return p;
}

}  // namespace

Result<std::string> read_file_bytes(const fs::path& file) {
  try {
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(AppError::io_errno(stream_errno()));
    std::string bytes;
    errno = 0;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(AppError::io_errno(stream_errno()));
    return bytes;
  } catch (const std::exception&) {
    // libstdc++ throws from the stream buffer when read(2) fails (a folder, for one).
    return fail(AppError::io_errno(stream_errno()));
  }
}

std::string to_pretty_json(const json& value) {
  // nlohmann's indented form is byte for byte the owned files' form: "key": value,
  // two spaces per level, "[]" / "{}" when empty, UTF-8 unescaped, no final newline.
  return value.dump(2);
}

Status write_json_atomically(const fs::path& target, const json& value) {
  std::error_code ec;
  const fs::path parent = target.parent_path();
  if (!parent.empty()) {
    if (auto st = platform::create_private_directories(parent); !st) return st;
  }
  std::string bytes;
  try {
    bytes = to_pretty_json(value);
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
  // Unique per writer: two processes saving at once must not write into one temp file.
  fs::path temp = target;
  temp += "." + temp_suffix() + ".tmp";
  // Flushed before the rename, and the folder after it: otherwise a power cut soon after
  // a save can leave an empty or missing file where the previous, complete one used to be.
  // Owner-only: the lists name every profile and where its credentials live.
  if (auto st = platform::write_private_file(temp, bytes, true); !st) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return st;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(AppError::io_code(ec));
  }
  if (auto st = platform::sync_path(parent.empty() ? fs::path(".") : parent); !st) return st;
  return {};
}

Result<std::vector<Profile>> load_profiles(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(fs::status(file, ec))) return std::vector<Profile>{};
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

Result<platform::FileLock> lock_owned_file(const fs::path& file) { return platform::lock_file_exclusive(lock_path_of(file)); }

Result<platform::FileLock> lock_profiles(ProfileStore& store) {
  auto lock = lock_owned_file(store.roots.profiles_config);
  if (!lock) return fail(lock.error());
  const fs::path& file = store.roots.profiles_config;
  // Only a file (or its absence) can hold another writer's change; something else in its
  // place keeps this list, and the save reports why it cannot be written.
  const bool readable_kind = platform::is_regular_file(file) || platform::file_type(file) == platform::FileType::Missing;
  if (readable_kind && platform::file_stamp(file) != store.loaded_stamp) {
    if (auto st = reload_profiles(store); !st) return fail(st.error());
  }
  return lock;
}

void refresh_preferences(const fs::path& file, Preferences& prefs, std::optional<platform::FileStamp>& stamp) {
  const auto now = platform::file_stamp(file);
  if (now == stamp) return;
  stamp = now;
  if (!now) return;  // removed by hand: what this process holds stays, and is saved next time
  auto bytes = read_file_bytes(file);
  if (!bytes) return;
  try {
    if (auto parsed = preferences_from_json(json::parse(*bytes))) prefs = *parsed;
  } catch (const json::exception&) {
  }
}

void rewrite_legacy_profiles(const fs::path& file, const fs::path& old_root, const fs::path& new_root) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  auto report = [](const std::string& what) {
    std::cerr << "[velmora] could not rewrite legacy profiles.json: " << what << "\n" << std::flush;
  };
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    report(bytes.error().message());
    return;
  }
  if (lossy_utf8(*bytes) != *bytes) {
    report("stream did not contain valid UTF-8");
    return;
  }
  // A plain (sorted-key) document on purpose: members the former product wrote are kept,
  // and the next save restores the canonical order.
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*bytes);
  } catch (const nlohmann::json::exception&) {
    return;
  }
  if (!doc.is_array()) return;
  const std::string old_text = path_text(old_root);
  const std::string new_text = path_text(new_root);
  for (auto& element : doc) {
    if (!element.is_object()) continue;
    auto dir = element.find("dataDir");
    if (dir != element.end() && dir->is_string()) {
      auto text = dir->get<std::string>();
      if (text.starts_with(old_text)) *dir = new_text + text.substr(old_text.size());
    }
    element["generatedAppPath"] = nullptr;
  }
  std::string out;
  try {
    out = doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    report(json_error_text(e));
    return;
  }
  if (auto st = platform::write_file(file, out, true); !st) report(st.error().message());
}

void migrate_legacy_data(const fs::path& home, const fs::path& roaming, const fs::path& legacy_wrappers_dir) {
  (void)home;  // the legacy launcher folder is already derived from it by the platform layer
  const fs::path old_root = roaming / "Tarnwick";
  const fs::path new_root = roaming / "Velmora";
  std::error_code ec;
  if (fs::exists(fs::status(old_root, ec)) && !fs::exists(new_root, ec)) {
    ec.clear();
    fs::rename(old_root, new_root, ec);
    if (ec) {
      std::cerr << "[velmora] could not migrate " << path_text(old_root) << " -> " << path_text(new_root) << ": "
                << os_error_text(ec.value()) << "\n"
                << std::flush;
    } else {
      rewrite_legacy_profiles(new_root / "profiles.json", old_root, new_root);
    }
  }
  ec.clear();
  if (fs::exists(fs::symlink_status(legacy_wrappers_dir, ec))) {
    fs::remove_all(legacy_wrappers_dir, ec);  // best effort, silently
  }
}

Preferences load_preferences(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(fs::status(file, ec))) return {};
  auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  try {
    auto parsed = preferences_from_json(json::parse(*bytes));
    if (parsed) return *parsed;
  } catch (const json::exception&) {
  }
  return {};
}

Status save_preferences(const fs::path& file, const Preferences& p) { return write_json_atomically(file, preferences_to_json(p)); }

Status save_preferences(const fs::path& file, const Preferences& p, std::optional<platform::FileStamp>& stamp) {
  if (auto st = save_preferences(file, p); !st) return st;
  stamp = platform::file_stamp(file);
  return {};
}

Status initialize_store(ProfileStore& store) {
  // Profile data holds sign-in credentials: new folders are the owner's alone, and so,
  // below, are those an earlier version left open to other users.
  for (const fs::path* root : {&store.roots.app_support_root, &store.roots.profiles_root, &store.roots.backups_root}) {
    if (auto st = platform::create_private_directories(*root); !st) return st;
  }
  // The desktop's menu reads the launchers as the same user; they hold no secrets.
  std::error_code ec;
  fs::create_directories(store.roots.wrappers_root, ec);
  if (ec) return fail(AppError::io_code(ec));
  restrict_store_modes(store.roots, store.home);
  return reload_profiles(store);
}

}  // namespace velmora
