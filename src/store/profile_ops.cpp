/*
 * Carries out the profile commands on the shared store: list, create, rename, recolour, delete and
 * reorder. Each command holds the store lock while it changes the list in memory and saves it, and
 * those that log to the history do so only after the save succeeded. Commands that refresh the
 * tray menu do it once the lock is released. Creating a profile can also fill its folder from the
 * application's own data, through a recursive copy filtered by the skip rules.
 */
#include "store/profile_ops.h"

#include <array>
#include <system_error>
#include <unordered_set>

#include "lib/app_ctx.h"
#include "lib/shell_port.h"
#include "process/inventory.h"
#include "store/history.h"
#include "store/persistence.h"

namespace velmora {

namespace {

// Top-level names never imported (compared ignoring ASCII case): caches and crash data
// that the application rebuilds, and that can be large.
constexpr std::array<std::string_view, 13> kSkipNames{
    "Cache",   "Code Cache",       "Crashpad",     "DawnGraphiteCache", "DawnWebGPUCache", "GPUCache", "GrShaderCache",
    "ShaderCache", "VideoDecodeStats", "blob_storage", "sentry",            "logs",            "Logs"};
// Top-level prefixes never imported (exact case): the running instance's lock files.
constexpr std::array<std::string_view, 3> kSkipPrefixes{"Singleton", "lockfile", "Lockfile"};
// Components that exclude an entry at any depth (ignoring ASCII case).
constexpr std::array<std::string_view, 2> kSkipAnyDepth{"CacheStorage", "ScriptCache"};

template <std::size_t N>
bool in_folded(const std::array<std::string_view, N>& list, std::string_view name) {
  for (auto item : list) {
    if (names_clash(item, name)) return true;
  }
  return false;
}

// Gives for example "No such file or directory (os error 2)": the number stays useful when the
// message is localized.
std::string os_error_text(const std::error_code& ec) { return ec.message() + " (os error " + std::to_string(ec.value()) + ")"; }
AppError io_from(const std::error_code& ec) { return AppError::io(os_error_text(ec)); }

// Covers 0x00-0x1F, DEL and 0x80-0x9F. The last range takes two bytes each in UTF-8, so the test
// needs a decoded code point, not a byte.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Decodes one UTF-8 sequence of valid text (the input is lossy-converted first).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  // The lead byte gives the length, and its remaining low bits start the value; each following
  // byte adds six bits. For C3 A9, len is 2, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9. The
  // following bytes are read without a bounds check, so the text must be valid UTF-8.
  len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool name_taken(const ProfileStore& store, AppKind kind, std::string_view name, const Uuid* except) {
  for (const auto& p : store.profiles) {
    // A rename passes the profile's own id here; otherwise changing "work" to "Work" would clash
    // with itself.
    if (except && p.id == *except) continue;
    if (p.app_kind == kind && names_clash(p.name, name)) return true;
  }
  return false;
}

// A launcher is a folder (removed with its contents) or a single file; best effort.
void remove_launcher(const std::string& text) {
  if (text.empty()) return;
  std::error_code ec;
  const fs::path path(text);
  // The type is read without following links, so a link to a folder counts as a non-folder and
  // only the link is removed, not what it points to.
  if (fs::is_directory(fs::symlink_status(path, ec))) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
}

// Copies one folder level and calls itself for subfolders. rel_dir stays relative to source_root
// (empty at the top), because import_skips treats the first component differently from deeper
// ones. The first error ends the whole copy, and what was already copied stays in the target.
Status copy_tree(const fs::path& source_root, const fs::path& rel_dir, const fs::path& target_root) {
  std::error_code ec;
  fs::directory_iterator it(source_root / rel_dir, ec);
  if (ec) return fail(io_from(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(io_from(ec));
    const fs::path rel = rel_dir / it->path().filename();
    // Tested before the entry's type is read, so an excluded folder is never entered.
    if (import_skips(rel)) continue;
    const auto status = it->symlink_status(ec);
    if (ec) return fail(io_from(ec));
    // Links are neither copied nor followed: they may point anywhere, even back up the tree.
    if (fs::is_symlink(status)) continue;
    const fs::path target = target_root / rel;
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
      if (ec) return fail(io_from(ec));
      if (auto st = copy_tree(source_root, rel, target_root); !st) return st;
    } else if (fs::is_regular_file(status)) {
      fs::create_directories(target.parent_path(), ec);
      if (ec) return fail(io_from(ec));
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail(io_from(ec));
    }
    // Sockets, pipes and devices hold no data to copy (reading a pipe would block).
  }
  // A failed increment turns the iterator into the end iterator and so leaves the loop; this check
  // tells that apart from a listing that finished.
  if (ec) return fail(io_from(ec));
  return {};
}

}  // namespace

Result<std::string> normalize_profile_name(std::string_view raw) {
  const std::string text = lossy_utf8(raw);
  const std::string_view trimmed = trim_unicode(text);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    std::size_t len = 1;
    char32_t cp = decode_at(trimmed, i, len);
    if (!is_control(cp)) out.append(trimmed.substr(i, len));
    i += len;
  }
  if (out.empty()) return fail(AppError::empty_name());
  return out;
}

// The first component is tested against all three lists, deeper ones only against kSkipAnyDepth.
// "GPUCache/x" and "SingletonLock" are skipped and "a/ScriptCache/b" too, but "a/GPUCache" is
// copied.
bool import_skips(const fs::path& relative) {
  bool first = true;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (first) {
      if (in_folded(kSkipNames, name)) return true;
      for (auto prefix : kSkipPrefixes) {
        if (name.starts_with(prefix)) return true;
      }
      first = false;
    }
    if (in_folded(kSkipAnyDepth, name)) return true;
  }
  return false;
}

Status copy_default_data(const fs::path& source, const fs::path& target) { return copy_tree(source, fs::path(), target); }

// The list is read from disk before each answer, so it includes what another process saved. The
// running data folders are gathered once and looked up per profile; the result is a copy, usable
// after the lock is gone.
Result<std::vector<Profile>> list_profiles(AppCtx& ctx) {
  auto store = lock_recovering(ctx.profile_store);
  if (auto st = reload_profiles(*store); !st) return fail(st.error());
  const auto running = running_data_dirs();
  for (auto& p : store->profiles) p.running = running.contains(p.data_dir);
  return store->profiles;
}

Result<Profile> create_profile(AppCtx& ctx, const CreateProfileArgs& args) {
  auto store = lock_recovering(ctx.profile_store);
  auto name = normalize_profile_name(args.name);
  if (!name) return fail(name.error());
  // Both name checks come before any folder is made, so a refused name leaves nothing on disk. The
  // cleaned name is compared, not the typed one.
  if (name_taken(*store, args.app_kind, *name, nullptr)) return fail(AppError::duplicate_name(*name));

  std::error_code ec;
  const fs::path kind_root = store->roots.profiles_root / kind_folder(args.app_kind);
  fs::create_directories(kind_root, ec);
  if (ec) return fail(io_from(ec));
  auto id = try_new_profile_id();
  if (!id) return fail(id.error());
  // The folder is named after the id, so a later rename has no data to move and the characters of
  // a name never reach the path.
  const fs::path data_dir = kind_root / to_string(*id);
  fs::create_directories(data_dir, ec);
  if (ec) return fail(io_from(ec));

  if (args.import_default_data) {
    const fs::path& official = store->official_data_dirs[index_of(args.app_kind)];
    // A missing official folder is not an error: the profile is still created, with an empty data
    // folder.
    if (fs::exists(fs::status(official, ec))) {
      if (auto st = copy_default_data(official, data_dir); !st) return fail(st.error());
    }
  }

  Profile profile;
  profile.id = *id;
  profile.app_kind = args.app_kind;
  profile.name = *name;
  profile.color = args.color;
  profile.data_dir = path_text(data_dir);
  profile.created_at = now_utc();
  store->profiles.push_back(profile);
  if (auto st = save_profiles(*store); !st) return fail(st.error());

  std::string message = "created " + std::string(display_name(args.app_kind)) + " profile";
  if (args.import_default_data) message += " (imported default data)";
  record_history(ctx, HistoryKind::Created, profile.name, std::move(message));
  return profile;
}

Result<Profile> rename_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, std::string_view name) {
  // Carries the result out of the inner block, whose end releases the store lock before the shell
  // is called.
  Profile updated;
  {
    auto store = lock_recovering(ctx.profile_store);
    auto pos = find_profile(*store, id);
    if (!pos) return fail(AppError::profile_not_found());
    auto new_name = normalize_profile_name(name);
    if (!new_name) return fail(new_name.error());
    if (name_taken(*store, store->profiles[*pos].app_kind, *new_name, &id)) return fail(AppError::duplicate_name(*new_name));

    Profile& p = store->profiles[*pos];
    // Copied now because p.name is overwritten below and the history entry needs the old text.
    std::string old_name = p.name;
    // The launcher carries the old name; a new one is written at the next launch.
    if (p.generated_app_path) {
      std::string launcher = std::move(*p.generated_app_path);
      // Cleared before the save, so the saved list does not name a launcher that has been removed.
      p.generated_app_path.reset();
      remove_launcher(launcher);
    }
    p.name = *new_name;
    if (auto st = save_profiles(*store); !st) return fail(st.error());
    record_history(ctx, HistoryKind::Renamed, p.name, "renamed from " + old_name);
    updated = p;
  }
  shell.refresh_tray_menu();
  return updated;
}

Result<Profile> update_profile_color(AppCtx& ctx, const Uuid& id, ProfileColor color) {
  auto store = lock_recovering(ctx.profile_store);
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  Profile& p = store->profiles[*pos];
  p.color = color;
  if (auto st = save_profiles(*store); !st) return fail(st.error());
  record_history(ctx, HistoryKind::ColorChanged, p.name, "color set to " + std::string(capitalised_name(color)));
  // p refers into the locked store; the returned copy is made before the lock is released.
  return p;
}

Status delete_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id, bool wipe_data) {
  {
    auto store = lock_recovering(ctx.profile_store);
    auto pos = find_profile(*store, id);
    if (!pos) return fail(AppError::profile_not_found());
    // Moved out before the erase, which invalidates the position; the later steps still need its
    // folder, launcher and name.
    Profile removed = std::move(store->profiles[*pos]);
    store->profiles.erase(store->profiles.begin() + static_cast<std::ptrdiff_t>(*pos));

    std::error_code ec;
    if (wipe_data) {
      // dataDir is plain text from a file that may be edited by hand: never wipe a
      // relative path (it would resolve against our working folder) or a file-system root.
      const fs::path dir(removed.data_dir);
      // "/" is absolute but has nothing after its root, and "work/data" is not absolute, so
      // neither is wiped; "/home/u/data" passes both tests.
      if (dir.is_absolute() && dir.has_relative_path()) fs::remove_all(dir, ec);
    }
    if (removed.generated_app_path) remove_launcher(*removed.generated_app_path);

    if (auto st = save_profiles(*store); !st) return fail(st.error());
    record_history(ctx, HistoryKind::Deleted, removed.name, wipe_data ? "deleted (data wiped)" : "deleted");
  }
  shell.refresh_tray_menu();
  return {};
}

// Builds the list in three passes: the named ids, the rest of the kind, then other kinds. With
// profiles A1 B1 A2 A3, kind A and ids A3 A1, the result is A3 A1 A2 B1.
std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  std::vector<Profile> out;
  out.reserve(profiles.size());
  // Marks the positions already placed, so each input profile lands in the result exactly once,
  // even when an id is repeated; an unknown id or one of another kind adds nothing.
  std::vector<bool> taken(profiles.size(), false);
  for (const auto& id : ordered_ids) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      if (!taken[i] && profiles[i].app_kind == kind && profiles[i].id == id) {
        taken[i] = true;
        out.push_back(profiles[i]);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (!taken[i] && profiles[i].app_kind == kind) {
      taken[i] = true;
      out.push_back(profiles[i]);
    }
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (!taken[i]) out.push_back(profiles[i]);
  }
  return out;
}

Status reorder_profiles(AppCtx& ctx, ShellPort& shell, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  {
    auto store = lock_recovering(ctx.profile_store);
    // The order is applied to the list as it is on disk now. The given ids may be older than that:
    // profiles they don't mention are kept, after the named ones.
    if (auto st = reload_profiles(*store); !st) return fail(st.error());
    store->profiles = reordered(store->profiles, kind, ordered_ids);
    if (auto st = save_profiles(*store); !st) return fail(st.error());
  }
  shell.refresh_tray_menu();
  return {};
}

}  // namespace velmora
