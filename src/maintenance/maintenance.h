#pragma once
// Data size, cache purge (one profile, all profiles, and the purge that follows a stop),
// and the human-readable size format used by their results and history messages.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_fwd.h"

namespace velmora {

namespace fs = std::filesystem;

// Top-level entries of a data directory that hold only regenerable data. Compared
// ignoring ASCII case, so "logs" and "Logs" are one entry; deeper levels are never
// matched. "sentry" is deliberately absent: the import skips it, purging keeps it.
inline constexpr std::array<std::string_view, 12> CACHE_DIR_NAMES{
    "Cache",    "Code Cache",    "Crashpad",    "DawnGraphiteCache", "DawnWebGPUCache",
    "GPUCache", "GrShaderCache", "ShaderCache", "VideoDecodeStats",  "blob_storage",
    "logs",     "Logs"};
[[nodiscard]] bool is_cache_dir_name(std::string_view name);

// "0 B", "1.5 KiB", "1024.0 KiB" (1,048,575 bytes), "12.3 MiB", "3.00 GiB".
[[nodiscard]] std::string format_size(std::uint64_t bytes);

// Bytes of a file or folder tree, never following links (a link counts 0).
[[nodiscard]] Result<std::uint64_t> tree_size(const fs::path& p);

struct DataSize {
  std::uint64_t total = 0;
  std::uint64_t purgeable = 0;
};
// total, purgeable, totalDisplay, purgeableDisplay
[[nodiscard]] json data_size_to_json(const DataSize& s);

struct PurgeResult {
  std::uint64_t bytes_freed = 0;
  std::string profile_name;
};
// bytesFreed, profileName
[[nodiscard]] json purge_result_to_json(const PurgeResult& r);

struct BatchPurgeResult {
  std::uint64_t bytes_freed = 0;
  std::vector<std::string> purged;           // names whose purge freed more than 0 bytes
  std::vector<std::string> skipped_running;  // running, or their purge failed
};
// bytesFreed, purged, skippedRunning
[[nodiscard]] json batch_purge_result_to_json(const BatchPurgeResult& r);

// Size of a data directory: every top-level entry adds to total, cache entries to
// purgeable as well, and so do `rebuilt` (paths inside the directory that the kind's program
// rebuilds by itself, such as Codex's codex-home/packages; a link there counts nothing). A
// missing directory is 0/0; an unlistable one is Io.
[[nodiscard]] Result<DataSize> measure_data_dir(const fs::path& data_dir, std::span<const std::string_view> rebuilt = {});
// Deletes the cache entries of a data directory and the `rebuilt` paths that are real
// folders or files (never through a link); returns the bytes of the entries that were
// deleted completely. A missing directory frees 0; an unlistable one is Io.
[[nodiscard]] Result<std::uint64_t> purge_caches(const fs::path& data_dir, std::span<const std::string_view> rebuilt = {});

}  // namespace velmora
