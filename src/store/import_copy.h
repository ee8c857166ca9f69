#pragma once
// Importing the official application's data into a new profile: what is skipped, how
// large it is, and the copy with its progress and cancellation.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/app_error.h"

namespace velmora {

namespace fs = std::filesystem;

// Import skip rules, exposed for tests.
[[nodiscard]] bool import_skips(const fs::path& relative);
// Bytes copied so far against the total the import will copy.
using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;
// The size of the regular files an import of `source` copies (same skip rules).
[[nodiscard]] Result<std::uint64_t> import_size(const fs::path& source);
// Copies the official data folder into a new profile's folder, skipping caches, locks and
// links; sockets, pipes and devices are left out. With `progress`, the total is measured
// first and reported as (0, total); then after every chunk copied, and (total, total) last.
// `cancel`, when set, is checked between files and after every chunk: the copy then stops
// with the import-cancelled failure (what was copied stays for the caller to remove).
// Copies one file the import takes besides the folder (Claude Code's ~/.claude.json) to
// `target`, owner-only, since it may hold tokens of the user's servers. A source that is not
// a regular file (a link included) is left out.
[[nodiscard]] Status copy_account_file(const fs::path& source, const fs::path& target, const std::atomic<bool>* cancel = nullptr);
[[nodiscard]] Status copy_default_data(const fs::path& source, const fs::path& target, const CopyProgress& progress = {},
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace velmora
