#include "store/store_setup.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <unordered_set>

#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "platform/processes.h"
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
  // The desktop's menu reads the launchers as the same user; they hold no secrets.
  std::error_code ec;
  fs::create_directories(store.roots.wrappers_root, ec);
  if (ec) return fail(AppError::io(path_text(store.roots.wrappers_root) + ": " + os_error_text(ec.value())));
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
  return folder / (std::string(prefix) + std::to_string(platform::current_process_id()) + "-" + std::string(tail) + "-" + unique_suffix());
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
