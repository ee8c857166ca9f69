#include "store/profile_rules.h"

#include <array>
#include <iostream>
#include <system_error>

#include "base/utf8.h"
#include "model/path_guard.h"
#include "platform/files.h"
#include "platform/launchers.h"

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

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

Status copy_tree(const fs::path& source_root, const fs::path& rel_dir, const fs::path& target_root) {
  std::error_code ec;
  fs::directory_iterator it(source_root / rel_dir, ec);
  if (ec) return fail(AppError::io_code(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(AppError::io_code(ec));
    const fs::path rel = rel_dir / it->path().filename();
    if (import_skips(rel)) continue;
    const auto status = it->symlink_status(ec);
    if (ec) return fail(AppError::io_code(ec));
    // Links are neither copied nor followed: they may point anywhere, even back up the tree.
    if (fs::is_symlink(status)) continue;
    const fs::path target = target_root / rel;
    if (fs::is_directory(status)) {
      if (auto st = platform::create_private_directories(target); !st) return st;
      if (auto st = copy_tree(source_root, rel, target_root); !st) return st;
      // The copy keeps the source folder's mode (a private folder stays private), set only
      // once its contents are in, since that mode may not let its owner write.
      fs::permissions(target, status.permissions(), fs::perm_options::replace, ec);
      if (ec) return fail(AppError::io_code(ec));
    } else if (fs::is_regular_file(status)) {
      if (auto st = platform::create_private_directories(target.parent_path()); !st) return st;
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail(AppError::io_code(ec));
    }
    // Sockets, pipes and devices hold no data to copy (reading a pipe would block).
  }
  if (ec) return fail(AppError::io_code(ec));
  return {};
}

}  // namespace

bool name_taken(const ProfileStore& store, AppKind kind, std::string_view name, const Uuid* except) {
  for (const auto& p : store.profiles) {
    if (except && p.id == *except) continue;
    if (p.app_kind == kind && names_clash(p.name, name)) return true;
  }
  return false;
}

Result<std::string> normalize_profile_name(std::string_view raw) {
  const std::string text = lossy_utf8(raw);
  const std::string_view trimmed = trim_unicode(text);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    const CodePoint cp = decode_utf8_at(trimmed, i);
    if (!is_control(cp.value)) out.append(trimmed.substr(i, cp.size));
    i += cp.size;
  }
  if (out.empty()) return fail(AppError::empty_name());
  return out;
}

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

std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  std::vector<Profile> out;
  out.reserve(profiles.size());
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

void remove_launcher(const std::string& text, const fs::path& wrappers_root, AppKind kind) {
  if (text.empty()) return;
  const fs::path folder = lexical_path(path_text(wrappers_root / std::string(kind_folder(kind))));
  const fs::path path = lexical_path(text);
  auto leave = [&](const std::string& why) {
    std::cerr << "[velmora] launcher left in place: " << text << " (" << why << ")\n" << std::flush;
  };
  if (!path.is_absolute() || path.parent_path() != folder || path.extension() != platform::shortcut_extension()) {
    leave("not a " + platform::shortcut_extension() + " file in " + path_text(folder));
    return;
  }
  fs::path script = path;
  script.replace_extension(platform::launcher_script_extension());
  for (const fs::path& file : {path, script}) {
    switch (platform::file_type(file)) {
      case platform::FileType::Missing:
        break;  // already gone
      case platform::FileType::File: {
        std::error_code ec;
        fs::remove(file, ec);  // best effort: the profile change does not wait on it
        break;
      }
      default:
        leave(path_text(file) + " is not a regular file");
        return;
    }
  }
}

}  // namespace velmora
