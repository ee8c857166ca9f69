#include "store/persistence.h"
#include "model/text_path.h"
#include "store/private_modes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include "base/utf8.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/processes.h"

namespace velmora {

namespace {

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

Result<std::string> read_file_bytes(const fs::path& file) { return platform::read_regular_file(file); }

fs::path final_target(const fs::path& file) {
  // Followed by hand, hop by hop, so that a link to a file that does not exist yet still
  // names where the file goes.
  fs::path at = file;
  for (int hop = 0; hop < 40 && platform::file_type(at) == platform::FileType::Symlink; ++hop) {
    std::error_code ec;
    fs::path next = fs::read_symlink(at, ec);
    if (ec) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

std::string to_pretty_json(const json& value) {
  // nlohmann's indented form is byte for byte the owned files' form: "key": value,
  // two spaces per level, "[]" / "{}" when empty, UTF-8 unescaped, no final newline.
  return value.dump(2);
}

Status write_json_atomically(const fs::path& link_or_target, const json& value) {
  // A dotfile manager may keep the file elsewhere and link it here: the new content goes
  // beside the link's final target and is renamed there, so the link stays a link.
  const fs::path target = final_target(link_or_target);
  auto named = [&](const AppError& e) { return fail(e.about(path_text(target))); };
  std::error_code ec;
  const fs::path parent = target.parent_path();
  if (!parent.empty()) {
    if (auto st = platform::create_private_directories(parent); !st) return named(st.error());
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
    return named(st.error());
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(AppError::io(path_text(target) + ": " + os_error_text(ec.value())));
  }
  if (auto st = platform::sync_path(parent.empty() ? fs::path(".") : parent); !st) return named(st.error());
  return {};
}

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

Result<platform::FileLock> lock_owned_file(const fs::path& file) { return platform::lock_file_exclusive(lock_path_of(file)); }

Status refresh_profiles(ProfileStore& store) {
  const fs::path& file = store.roots.profiles_config;
  // Only a file (or its absence) can hold another writer's change; something else in its
  // place keeps this list, and the save reports why it cannot be written.
  const bool readable_kind = platform::is_regular_file(file) || platform::file_type(file) == platform::FileType::Missing;
  if (readable_kind && platform::file_stamp(file) != store.loaded_stamp) return reload_profiles(store);
  return {};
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
  auto loaded = read_preferences(file);
  return loaded && *loaded ? **loaded : Preferences{};
}

Result<std::optional<Preferences>> read_preferences(const fs::path& file) {
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return std::optional<Preferences>{};
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail(bytes.error());
  if (lossy_utf8(*bytes) != *bytes) return fail(AppError::serialization("stream did not contain valid UTF-8"));
  try {
    auto parsed = preferences_from_json(json::parse(*bytes));
    if (!parsed) return fail(parsed.error());
    return std::optional<Preferences>(*parsed);
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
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
    if (auto st = platform::create_private_directories(*root); !st) return fail(st.error().about(path_text(*root)));
  }
  // The desktop's menu reads the launchers as the same user; they hold no secrets.
  std::error_code ec;
  fs::create_directories(store.roots.wrappers_root, ec);
  if (ec) return fail(AppError::io(path_text(store.roots.wrappers_root) + ": " + os_error_text(ec.value())));
  restrict_store_modes(store.roots, store.home);
  if (auto st = reload_profiles(store); !st) return st;
  sweep_leftovers(store);
  return {};
}

fs::path work_in_progress_path(const fs::path& folder, std::string_view prefix, std::string_view tail) {
  return folder / (std::string(prefix) + std::to_string(platform::current_process_id()) + "-" + std::string(tail) + "-" + temp_suffix());
}

namespace {

// "<prefix><pid>-..." whose process is gone: work that a kill or a power cut interrupted.
bool abandoned(const std::string& name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  const std::string rest = name.substr(prefix.size());
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos) return false;
  std::uint32_t pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 400'000'000) return false;
    pid = pid * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return pid != platform::current_process_id() && !platform::process_alive(pid);
}

// "<name>.<16 hex>.tmp": what write_json_atomically leaves when it is killed mid-save.
bool save_leftover(const std::string& entry, const std::string& file_name) {
  if (!entry.starts_with(file_name + ".") || !entry.ends_with(".tmp")) return false;
  const std::string middle = entry.substr(file_name.size() + 1, entry.size() - file_name.size() - 5);
  return middle.size() == 16 && middle.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void remove_leftover(const fs::path& p) {
  const auto outcome = platform::remove_tree_measured(p);
  if (outcome.removed) {
    std::cerr << "[velmora] removed leftover " << path_text(p) << "\n" << std::flush;
  } else {
    std::cerr << "[velmora] could not remove leftover " << path_text(p) << ": " << outcome.error << "\n" << std::flush;
  }
}

void sweep_folder(const fs::path& folder, const std::function<bool(const std::string&)>& matches) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if (matches(name)) remove_leftover(it->path());
  }
}

}  // namespace

std::vector<fs::path> unowned_profile_folders(const ProfileStore& store) {
  std::unordered_set<std::string> owned;
  for (const auto& p : store.profiles) owned.insert(path_text(fs::path(p.data_dir).lexically_normal()));
  std::vector<fs::path> out;
  for (AppKind kind : kAllKinds) {
    std::error_code ec;
    for (fs::directory_iterator it(store.roots.profiles_root / std::string(kind_folder(kind)), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = path_text(it->path().filename());
      // Hidden names are work in progress (imports), swept by their own rule.
      if (name.starts_with(".") || platform::file_type(it->path()) != platform::FileType::Directory) continue;
      if (!owned.contains(path_text(it->path().lexically_normal()))) out.push_back(it->path());
    }
  }
  return out;
}

void sweep_leftovers(const ProfileStore& store) {
  const fs::path& root = store.roots.profiles_root;
  // A profile folder that no profile names and that holds nothing (what a failed create of
  // an earlier version left) goes; one with content is only reported (Diagnostics).
  for (const auto& folder : unowned_profile_folders(store)) {
    std::error_code ec;
    if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
  }
  // Aside-folders of interrupted wipes, and half-copied imports.
  sweep_folder(root, [](const std::string& name) { return abandoned(name, kDeletingPrefix); });
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (platform::file_type(it->path()) != platform::FileType::Directory) continue;
    sweep_folder(it->path(), [](const std::string& name) { return abandoned(name, kImportingPrefix); });
  }
  // Temporary files of interrupted saves: only under the file's lock, so a save that is
  // running in another process right now keeps its file. Busy (one try, no wait, as every
  // velmoractl start runs this): left for the next start.
  const fs::path prefs = store.roots.app_support_root / "preferences.json";
  for (const fs::path* file : {&store.roots.profiles_config, &prefs}) {
    auto lock = platform::lock_file_exclusive(lock_path_of(*file), std::chrono::milliseconds(0));
    if (!lock) continue;
    const std::string name = path_text(file->filename());
    const fs::path target = final_target(*file);
    sweep_folder(file->parent_path(), [&](const std::string& entry) { return save_leftover(entry, name); });
    if (target.parent_path() != file->parent_path())
      sweep_folder(target.parent_path(), [&](const std::string& entry) { return save_leftover(entry, path_text(target.filename())); });
  }
}

}  // namespace velmora
