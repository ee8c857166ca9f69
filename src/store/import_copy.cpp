#include "store/import_copy.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "model/profile.h"
#include "model/text_path.h"
#include "platform/files.h"

namespace velmora {

namespace {

// Top-level names never imported (compared ignoring ASCII case): caches and crash data
// that the application rebuilds, and that can be large.
constexpr std::array<std::string_view, 13> kSkipNames{"Cache",    "Code Cache",    "Crashpad",    "DawnGraphiteCache", "DawnWebGPUCache",
                                                      "GPUCache", "GrShaderCache", "ShaderCache", "VideoDecodeStats",  "blob_storage",
                                                      "sentry",   "logs",          "Logs"};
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

// Large enough to keep the copy fast, small enough that a file of gigabytes reports often.
constexpr std::size_t kCopyChunk = 1 << 20;

// Streams keep no error code; errno holds the cause where the C library set one.
// The error names the file or folder it is about: "could not read" alone helps nobody.
Status stream_failure(const fs::path& about) {
  return fail(AppError::io_code(std::error_code(errno != 0 ? errno : EIO, std::generic_category())).about(path_text(about)));
}
Status walk_failure(const fs::path& about, const std::error_code& ec) { return fail(AppError::io_code(ec).about(path_text(about))); }

// The running count of an import; reports go out as the bytes arrive.
struct CopyCounter {
  const CopyProgress* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  [[nodiscard]] bool cancelled() const { return cancel != nullptr && cancel->load(); }
  std::uint64_t copied = 0;
  std::uint64_t total = 0;
  void add(std::uint64_t n) {
    copied += n;
    // A file that grew since it was measured must not report more than all.
    if (copied > total) total = copied;
    if (progress && *progress) (*progress)(copied, total);
  }
};

// Byte by byte in chunks (rather than one copy_file call), so that progress is reported
// inside large files too. The source's permissions are kept, as copy_file would.
Status copy_file_counted(const fs::path& from, const fs::path& to, fs::perms perms, CopyCounter& counter) {
  errno = 0;
  std::ifstream in(from, std::ios::binary);
  if (!in) return stream_failure(from);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return stream_failure(to);
  std::vector<char> buffer(kCopyChunk);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = in.gcount();
    if (n <= 0) break;
    if (!out.write(buffer.data(), n)) return stream_failure(to);
    counter.add(static_cast<std::uint64_t>(n));
    // Within a large file too, so a cancel is answered within a chunk.
    if (counter.cancelled()) return fail(AppError::of<Err::ImportCancelled>());
  }
  if (in.bad()) return stream_failure(from);
  out.close();
  if (!out) return stream_failure(to);
  std::error_code ec;
  fs::permissions(to, perms, ec);
  if (ec) return walk_failure(to, ec);
  return {};
}

// Walks what an import takes: no skipped names, no links, directories and regular files.
template <typename Visit>
Status walk_import(const fs::path& source_root, const fs::path& rel_dir, const Visit& visit) {
  std::error_code ec;
  const fs::path folder = source_root / rel_dir;
  fs::directory_iterator it(folder, ec);
  if (ec) return walk_failure(folder, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return walk_failure(folder, ec);
    const fs::path rel = rel_dir / it->path().filename();
    if (import_skips(rel)) continue;
    const auto status = it->symlink_status(ec);
    if (ec) return walk_failure(it->path(), ec);
    // Links are neither copied nor followed: they may point anywhere, even back up the tree.
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      if (auto st = visit(*it, rel, status); !st) return st;
      if (auto st = walk_import(source_root, rel, visit); !st) return st;
    } else if (fs::is_regular_file(status)) {
      if (auto st = visit(*it, rel, status); !st) return st;
    }
    // Sockets, pipes and devices hold no data to copy (reading a pipe would block).
  }
  if (ec) return walk_failure(folder, ec);
  return {};
}

Status copy_tree(const fs::path& source_root, const fs::path& target_root, CopyCounter& counter) {
  std::vector<std::pair<fs::path, fs::perms>> folders;
  auto st =
      walk_import(source_root, fs::path(), [&](const fs::directory_entry& entry, const fs::path& rel, fs::file_status status) -> Status {
        const fs::path target = target_root / rel;
        if (fs::is_directory(status)) {
          folders.emplace_back(target, status.permissions());
          if (auto made = platform::create_private_directories(target); !made) return fail(made.error().about(path_text(target)));
          return {};
        }
        if (counter.cancelled()) return fail(AppError::of<Err::ImportCancelled>());
        if (auto made = platform::create_private_directories(target.parent_path()); !made)
          return fail(made.error().about(path_text(target.parent_path())));
        return copy_file_counted(entry.path(), target, status.permissions(), counter);
      });
  if (!st) return st;
  // The copy keeps each source folder's mode (a private folder stays private), set deepest
  // first once the contents are in, since that mode may not let its owner write.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    std::error_code ec;
    fs::permissions(it->first, it->second, fs::perm_options::replace, ec);
    if (ec) return walk_failure(it->first, ec);
  }
  return {};
}

}  // namespace

bool import_skips(const fs::path& relative) {
  bool first = true;
  for (const auto& part : relative) {
    const std::string name = path_text(part);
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

Result<std::uint64_t> import_size(const fs::path& source) {
  std::uint64_t total = 0;
  auto st = walk_import(source, fs::path(), [&](const fs::directory_entry& entry, const fs::path&, fs::file_status status) -> Status {
    if (!fs::is_regular_file(status)) return {};
    std::error_code ec;
    const auto size = entry.file_size(ec);
    // A file that vanished meanwhile counts nothing; the copy will say what went wrong.
    if (!ec) total += size;
    return {};
  });
  if (!st) return fail(st.error());
  return total;
}

Status copy_account_file(const fs::path& source, const fs::path& target, const std::atomic<bool>* cancel) {
  std::error_code ec;
  const auto status = fs::symlink_status(source, ec);
  if (ec || !fs::is_regular_file(status)) return {};
  if (auto made = platform::create_private_directories(target.parent_path()); !made)
    return fail(made.error().about(path_text(target.parent_path())));
  CopyCounter counter;
  counter.cancel = cancel;
  return copy_file_counted(source, target, fs::perms::owner_read | fs::perms::owner_write, counter);
}

Status copy_default_data(const fs::path& source, const fs::path& target, const CopyProgress& progress, const std::atomic<bool>* cancel) {
  CopyCounter counter;
  counter.cancel = cancel;
  if (progress) {
    auto total = import_size(source);
    if (!total) return fail(total.error());
    counter.progress = &progress;
    counter.total = *total;
    progress(0, counter.total);
  }
  if (auto st = copy_tree(source, target, counter); !st) return st;
  // Files that shrank since they were measured: the end is still reported as complete.
  if (progress && counter.copied != counter.total) progress(counter.total, counter.total);
  return {};
}

}  // namespace velmora
