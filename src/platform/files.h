#pragma once
// Files and folder trees. Links are never followed by the tree walks (the Linux
// counterpart of Windows reparse points).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

// Metadata without following links.
enum class FileType { Missing, File, Directory, Symlink, Other };
[[nodiscard]] FileType file_type(const fs::path& p);
[[nodiscard]] bool is_regular_file(const fs::path& p);  // follows links, like a probe for an executable
// A regular file (links followed) that this user may execute: what a probe may run.
[[nodiscard]] bool is_executable_file(const fs::path& p);
// Identity and version of a file (links followed): a rename, a rewrite or a touch changes it.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
[[nodiscard]] std::optional<FileStamp> file_stamp(const fs::path& p);  // nullopt when missing
// fsync a file or a folder by path; used by the atomic writer.
[[nodiscard]] Status sync_path(const fs::path& p);
// Creates or truncates `p` and writes all of `bytes`; with `flush_to_disk` the data reaches
// the storage device before this returns. The descriptor never leaks into child programs.
[[nodiscard]] Status write_file(const fs::path& p, std::string_view bytes, bool flush_to_disk);
// The same for a file only its owner may read (0600), whatever mode a file left at `p` had.
[[nodiscard]] Status write_private_file(const fs::path& p, std::string_view bytes, bool flush_to_disk);
// Creates `p` and its missing ancestors, each new folder private to its owner (0700);
// folders that exist keep their mode.
[[nodiscard]] Status create_private_directories(const fs::path& p);
// The same for folders others read but only the owner writes (wrappers, commands, the
// autostart entry): each new folder 0755 whatever the umask (at most; a stricter umask
// narrows it). On Windows both inherit the parent folder's access.
[[nodiscard]] Status create_shared_directories(const fs::path& p);

// The tree walks read folders by handle (entries read in large batches, metadata asked
// relative to the folder) so that a 100,000-file tree costs about what `du`/`rm -rf` do.
// They keep an explicit stack, not the call stack, and at most 64 folders open: a deeper
// folder's parent is opened again through ".." and must be the same folder, so a chain
// 20,000 deep is measured and removed whole in a few MB.
// Bytes of a file or folder tree: a link counts 0, a non-folder its length, a folder the
// sum over its entries. Errors only for the path itself (metadata, listing, iteration);
// an unreadable entry or sub-folder inside counts 0.
[[nodiscard]] Result<std::uint64_t> tree_size(const fs::path& p);

struct RemoveOutcome {
  std::uint64_t bytes = 0;  // what tree_size would have reported just before the removal
  bool removed = false;     // the path itself (and so everything under it) is gone
  std::string error;        // OS description of the first failure when !removed
};
// Deletes a folder with all its contents, or a file or link itself (never what a link
// points to), measuring on the way in the same walk. Keeps deleting past failures like
// `rm -rf`; `removed` tells whether the whole tree went.
[[nodiscard]] RemoveOutcome remove_tree_measured(const fs::path& p);

// An exclusive advisory lock on a lock file (created when missing), held until the object
// goes; other processes that ask for the same lock wait.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(FileLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  FileLock& operator=(FileLock&& o) noexcept {
    if (this != &o) {
      release();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }
  void release();

 private:
  int fd_ = -1;
};
// Waits at most `limit` for another holder to let go, then fails with a message naming the
// lock file and, where the system can tell, the process that holds it.
inline constexpr std::chrono::milliseconds kLockWaitLimit{5000};
[[nodiscard]] Result<FileLock> lock_file_exclusive(const fs::path& lock_path, std::chrono::milliseconds limit = kLockWaitLimit);

// The whole content of a regular file (links followed), opened without blocking: a FIFO or
// a device in its place is refused with a message naming it instead of hanging the reader.
// Errors name the file.
[[nodiscard]] Result<std::string> read_regular_file(const fs::path& p);

// Renames `from` to `to`, failing (EEXIST) instead of replacing anything already at `to`.
[[nodiscard]] Status move_no_replace(const fs::path& from, const fs::path& to);

// A link at `at` (which must not exist) to `target`, an existing file or folder: a symbolic
// link on Linux; on Windows a junction for a folder (no privilege needed) and a symbolic link
// for a file, which Windows grants only with Developer Mode on or to an administrator (the
// error then says so).
[[nodiscard]] Status make_link(const fs::path& target, const fs::path& at);
// Where the link at `p` points, as it was made; nullopt when `p` is not a link.
[[nodiscard]] std::optional<fs::path> link_target(const fs::path& p);
// Removes the link at `p` itself, never what it names.
[[nodiscard]] Status remove_link(const fs::path& p);
}  // namespace velmora::platform
