#pragma once
// File-tree walking for data-size measurement and cache purging. These walk folders by
// handle (one open folder per level, entries read in large batches, metadata asked
// relative to the folder) so that a 100,000-file tree costs about what `du`/`rm -rf` do.
// Links are never followed anywhere.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/app_error.h"

namespace velmora::platform {

namespace fs = std::filesystem;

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

// Renames `from` to `to`, failing (EEXIST) instead of replacing anything already at `to`.
[[nodiscard]] Status move_no_replace(const fs::path& from, const fs::path& to);

// Local wall-clock time formatted with strftime rules (e.g. "%Y%m%d-%H%M%S").
[[nodiscard]] std::string local_time_text(std::chrono::system_clock::time_point t, const char* format);

}  // namespace velmora::platform
