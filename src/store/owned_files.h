#pragma once
// How Velmora writes, reads and locks the files it owns (profiles.json, preferences.json,
// bindings.json): atomic pretty-printed saves and one lock file per owned file.
#include <filesystem>
#include <functional>
#include <string>

#include "base/app_error.h"
#include "base/json_fwd.h"
#include "platform/files.h"

namespace velmora {

namespace fs = std::filesystem;

// Pretty form of the owned files: two-space indent, ordered members, no trailing newline.
[[nodiscard]] std::string to_pretty_json(const json& value);
// Parent dirs, a temp file of this writer only ("<name>.json.<random>.tmp"), fsync file,
// rename, fsync folder. A failed write removes its temp file. A link at `target` stays a
// link: the file goes where it finally points.
[[nodiscard]] Status write_json_atomically(const fs::path& target, const json& value);
// The same with the text made by `pretty` (to_pretty_json's form of some value, made without
// its tree); a json::exception it throws fails the save as a Serialization error.
[[nodiscard]] Status write_json_text_atomically(const fs::path& target, const std::function<std::string()>& pretty);
// Where a save of `file` writes: the final target of the links at that path, followed hop
// by hop (a link to a file that does not exist yet still names where it goes).
[[nodiscard]] fs::path final_target(const fs::path& file);
// 16 hex digits, different for every call in this process; random where the system allows.
[[nodiscard]] std::string unique_suffix();

// The whole file as bytes; an Io error with the OS's text when it cannot be read.
[[nodiscard]] Result<std::string> read_file_bytes(const fs::path& file);

// Every change of an owned file happens under an exclusive lock on "<name>.json.lock"
// beside it, so velmoractl and the app never overwrite each other's changes.
// Waits a few seconds at most (platform::kLockWaitLimit), then fails naming the lock file and
// its holder. Taken before any in-process mutex, so that waiting for it never blocks a thread
// that needs only the memory.
[[nodiscard]] Result<platform::FileLock> lock_owned_file(const fs::path& file);
// The lock file of an owned file ("<name>.json.lock").
[[nodiscard]] fs::path owned_lock_path(const fs::path& file);

}  // namespace velmora
