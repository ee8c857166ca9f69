#include "store/store_setup.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "base/json.h"
#include "base/log.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "store/bindings_file.h"
#include "store/owned_files.h"
#include "store/private_modes.h"
#include "store/profiles_file.h"

namespace velmora {

Status initialize_store(ProfileStore& store) {
  // Profile data holds sign-in credentials: new folders are the owner's alone, and so,
  // below, are those an earlier version left open to other users.
  for (const fs::path* root : {&store.roots.app_support_root, &store.roots.profiles_root, &store.roots.backups_root}) {
    if (auto st = platform::create_private_directories(*root); !st) return fail(st.error().about(path_text(*root)));
  }
  // The desktop's menu reads the wrappers as the same user; they hold no secrets.
  if (auto st = platform::create_shared_directories(store.roots.wrappers_root); !st)
    return fail(st.error().about(path_text(store.roots.wrappers_root)));
  // A list that cannot be read is reported here; its folders' modes wait.
  if (auto st = reload_profiles(store); !st) {
    restrict_store_modes(store.roots, store.home, {});
    return st;
  }
  restrict_store_modes(store.roots, store.home, store.profiles);
  sweep_leftovers(store);
  return {};
}

fs::path work_in_progress_path(const fs::path& folder, std::string_view prefix, std::string_view tail) {
  const std::uint32_t pid = platform::current_process_id();
  std::string owner = std::to_string(pid);
  if (const auto start = platform::process_start_time(pid)) owner += "." + std::to_string(*start);
  return folder / (std::string(prefix) + owner + "-" + std::string(tail) + "-" + unique_suffix());
}

namespace {

// Digits at the front of `text` (at most `max_digits`), consumed; nothing when there are none.
std::optional<std::uint64_t> take_number(std::string_view& text, std::size_t max_digits) {
  std::size_t n = 0;
  std::uint64_t v = 0;
  while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9') v = v * 10 + static_cast<std::uint64_t>(text[n++] - '0');
  if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) return std::nullopt;
  text.remove_prefix(n);
  return v;
}

// "<prefix><pid>[.<start>]-..." whose process is gone, or whose pid now names a process
// that started at another time: work that a kill or a power cut interrupted.
bool abandoned(const std::string& name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = std::string_view(name).substr(prefix.size());
  const auto pid = take_number(rest, 10);
  if (!pid || *pid == 0 || *pid > 0xffffffffULL) return false;
  std::optional<std::uint64_t> start;
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    start = take_number(rest, 20);
    if (!start) return false;
  }
  if (!rest.starts_with('-')) return false;
  const auto id = static_cast<std::uint32_t>(*pid);
  const auto now = platform::process_start_time(id);
  if (id == platform::current_process_id()) return start && now && *start != *now;
  if (!platform::process_alive(id)) return true;
  return start && now && *start != *now;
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
    log_line("removed leftover " + path_text(p));
  } else {
    log_line("could not remove leftover " + path_text(p) + ": " + outcome.error);
  }
}

void sweep_folder(const fs::path& folder, const std::function<bool(const std::string&)>& matches) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if (matches(name)) remove_leftover(it->path());
  }
}

Result<fs::path> write_marker(const fs::path& profiles_root, std::string_view prefix, std::string_view tail, const json& body) {
  const fs::path marker = work_in_progress_path(profiles_root, prefix, tail);
  // Flushed, file and folder, before the step it guards: after a power cut it must be there.
  if (auto st = platform::write_private_file(marker, body.dump(), true); !st) {
    std::error_code ignored;
    fs::remove(marker, ignored);
    return fail(st.error().about(path_text(marker)));
  }
  (void)platform::sync_path(profiles_root);
  return marker;
}

std::optional<std::string> marker_text(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool names_listed_folder(const ProfileStore& store, const fs::path& folder) {
  const fs::path wanted = folder.lexically_normal();
  for (const auto& p : store.profiles)
    if (fs::path(p.data_dir).lexically_normal() == wanted) return true;
  return false;
}

// A backup of ours: a real folder directly in one of the kinds' backup folders.
bool is_backup_folder(const StorageRoots& roots, const fs::path& backup) {
  const fs::path b = backup.lexically_normal();
  for (AppKind kind : kAllKinds)
    if (b.parent_path() == (roots.backups_root / std::string(kind_folder(kind))).lexically_normal() && b.has_filename() &&
        !path_text(b.filename()).starts_with("."))
      return platform::file_type(b) == platform::FileType::Directory;
  return false;
}

// The folder of a pending marker goes unless the list names it: an import placed but not
// saved, or a wipe saved but not carried out.
bool finish_pending(const ProfileStore& store, const json& body) {
  const auto folder = marker_text(body, "folder");
  if (!folder) return true;
  if (names_listed_folder(store, text_path(*folder))) return true;
  auto dir = deletable_data_dir(*folder, store.roots.profiles_root);
  if (!dir) {
    log_line("left " + *folder + " in place: " + dir.error().message());
    return true;
  }
  if (platform::file_type(*dir) == platform::FileType::Missing) return true;
  remove_leftover(*dir);
  return platform::file_type(*dir) == platform::FileType::Missing;
}

// A restore stopped between its renames: the chosen backup goes into the missing data folder.
bool finish_restore(const ProfileStore& store, const json& body) {
  const auto data = marker_text(body, "dataDir");
  const auto backup = marker_text(body, "backup");
  if (!data || !backup) return true;
  const fs::path data_dir = text_path(*data).lexically_normal();
  const fs::path from = text_path(*backup);
  if (!names_listed_folder(store, data_dir) || platform::file_type(data_dir) != platform::FileType::Missing ||
      !is_backup_folder(store.roots, from))
    return true;
  std::error_code ec;
  fs::create_directories(data_dir.parent_path(), ec);
  if (auto moved = platform::move_no_replace(from, data_dir); !moved) {
    log_line("could not finish the restore of " + path_text(data_dir) + " from " + path_text(from) + ": " + moved.error().message());
    return false;
  }
  log_line("finished the restore of " + path_text(data_dir) + " from " + path_text(from));
  return true;
}

void finish_markers(const ProfileStore& store) {
  const fs::path& root = store.roots.profiles_root;
  std::error_code ec;
  std::vector<fs::path> markers;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if ((abandoned(name, kRestoringPrefix) || abandoned(name, kPendingPrefix)) && platform::is_regular_file(it->path()))
      markers.push_back(it->path());
  }
  for (const auto& marker : markers) {
    json body;
    if (auto bytes = read_file_bytes(marker)) body = parse_json_or_discarded(*bytes);
    if (!body.is_object()) body = json::object();
    const bool restore = path_text(marker.filename()).starts_with(kRestoringPrefix);
    // A marker whose work could not be finished stays, for the next start to try again.
    if (restore ? finish_restore(store, body) : finish_pending(store, body)) remove_marker(marker);
  }
}

}  // namespace

Result<fs::path> mark_pending_folder(const fs::path& profiles_root, std::string_view tail, const fs::path& folder) {
  return write_marker(profiles_root, kPendingPrefix, tail, json{{"folder", path_text(folder)}});
}

Result<fs::path> mark_restoring(const fs::path& profiles_root, std::string_view tail, const fs::path& data_dir, const fs::path& backup) {
  return write_marker(profiles_root, kRestoringPrefix, tail, json{{"dataDir", path_text(data_dir)}, {"backup", path_text(backup)}});
}

void remove_marker(const fs::path& marker) {
  std::error_code ec;
  fs::remove(marker, ec);
}

std::vector<fs::path> unowned_profile_folders(const ProfileStore& store) {
  std::unordered_set<std::string> owned;
  owned.reserve(store.profiles.size());
  for (const auto& p : store.profiles)
    owned.insert(is_plain_absolute(p.data_dir) ? p.data_dir : path_text(fs::path(p.data_dir).lexically_normal()));
  std::vector<fs::path> out;
  for (AppKind kind : kAllKinds) {
    std::error_code ec;
    for (fs::directory_iterator it(store.roots.profiles_root / std::string(kind_folder(kind)), ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = path_text(it->path().filename());
      // Hidden names are work in progress (imports), swept by their own rule.
      if (name.starts_with(".") || platform::file_type(it->path()) != platform::FileType::Directory) continue;
      const std::string text = path_text(it->path());
      if (!owned.contains(is_plain_absolute(text) ? text : path_text(it->path().lexically_normal()))) out.push_back(it->path());
    }
  }
  return out;
}

void sweep_leftovers(const ProfileStore& store) {
  const fs::path& root = store.roots.profiles_root;
  // Aside-folders of interrupted wipes and backup deletions, and half-copied imports: their
  // process is gone, so nobody works on them any more.
  sweep_folder(root, [](const std::string& name) { return abandoned(name, kDeletingPrefix); });
  for (AppKind kind : kAllKinds) {
    const fs::path backups = store.roots.backups_root / std::string(kind_folder(kind));
    if (platform::file_type(backups) == platform::FileType::Directory)
      sweep_folder(backups, [](const std::string& name) { return abandoned(name, kDeletingPrefix); });
  }
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (platform::file_type(it->path()) != platform::FileType::Directory) continue;
    sweep_folder(it->path(), [](const std::string& name) { return abandoned(name, kImportingPrefix); });
  }
  // What only the list can tell (is this folder a profile's?) is decided under the list's
  // lock, against the list as it is on disk now: another process may be creating a profile
  // (its folder placed, its list about to be saved) while this one starts.
  if (auto lock = platform::lock_file_exclusive(owned_lock_path(store.roots.profiles_config), std::chrono::milliseconds(0))) {
    // The list just loaded is the one on disk unless its stamp moved since: 20,000
    // profiles are not read twice at every start.
    const bool unchanged = platform::file_stamp(store.roots.profiles_config) == store.loaded_stamp;
    std::optional<ProfileStore> reread;
    if (!unchanged) {
      if (auto listed = load_profiles(store.roots.profiles_config))
        reread.emplace(ProfileStore{store.roots, store.official_data_dirs, std::move(*listed), std::nullopt, store.home});
    }
    const ProfileStore* current = unchanged ? &store : reread ? &*reread : nullptr;
    if (current) {
      finish_markers(*current);
      // A profile folder that no profile names and that holds nothing (what a failed create
      // of an earlier version left) goes; one with content is only reported (Diagnostics).
      for (const auto& folder : unowned_profile_folders(*current)) {
        if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
      }
    }
  }
  // Temporary files of interrupted saves: only under the file's lock, so a save that is
  // running in another process right now keeps its file. Busy (one try, no wait, as every
  // velmoractl start runs this): left for the next start.
  const fs::path prefs = store.roots.app_support_root / "preferences.json";
  const fs::path bindings = bindings_file(store.roots);
  for (const fs::path* file : {&store.roots.profiles_config, &prefs, &bindings}) {
    auto lock = platform::lock_file_exclusive(owned_lock_path(*file), std::chrono::milliseconds(0));
    if (!lock) continue;
    const std::string name = path_text(file->filename());
    const fs::path target = final_target(*file);
    sweep_folder(file->parent_path(), [&](const std::string& entry) { return save_leftover(entry, name); });
    if (target.parent_path() != file->parent_path())
      sweep_folder(target.parent_path(), [&](const std::string& entry) { return save_leftover(entry, path_text(target.filename())); });
  }
}

}  // namespace velmora
