#include "maintenance/maintenance.h"

#include <cstdio>
#include <system_error>

#include "base/ascii.h"
#include "model/profile.h"
#include "model/text_path.h"
#include "platform/files.h"

namespace velmora {

namespace {

std::string with_decimals(double value, int decimals, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", decimals, value, unit);
  return buf;
}

// Top-level entries of an existing data directory. nullopt result value: the directory
// does not exist (its metadata cannot be read, links followed as the profile's own
// applications would).
Result<std::optional<std::vector<fs::path>>> top_level_entries(const fs::path& data_dir) {
  // Checking the status first separates a directory whose metadata cannot be read, which counts as
  // absent, from one that exists but cannot be listed, which is an error.
  std::error_code ec;
  (void)fs::status(data_dir, ec);
  if (ec) return std::optional<std::vector<fs::path>>{};
  std::vector<fs::path> entries;
  fs::directory_iterator it(data_dir, ec);
  if (ec) return fail(AppError::io_errno(ec.value()));
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops normally and
  // only ec reveals the error. The partial list is then dropped.
  if (ec) return fail(AppError::io_errno(ec.value()));
  return std::optional<std::vector<fs::path>>(std::move(entries));
}

// The `rebuilt` paths that are there as themselves: the folders they lie in and they
// themselves real, never links (a link there could lead the delete out of the profile).
std::vector<fs::path> rebuilt_entries(const fs::path& data_dir, std::span<const std::string_view> rebuilt) {
  std::vector<fs::path> out;
  for (std::string_view rel : rebuilt) {
    fs::path at = data_dir;
    bool real = true;
    for (const auto& part : text_path(std::string(rel))) {
      at /= part;
      std::error_code ec;
      const auto st = fs::symlink_status(at, ec);
      if (ec || fs::is_symlink(st) || !fs::exists(st)) {
        real = false;
        break;
      }
    }
    if (real) out.push_back(at);
  }
  return out;
}

}  // namespace

bool is_cache_dir_name(std::string_view name) {
  for (std::string_view cache : CACHE_DIR_NAMES) {
    if (ascii_iequal(name, cache)) return true;
  }
  return false;
}

// The unit is chosen from the exact byte count before rounding: 1,536 gives "1.5 KiB" and
// 1,073,741,824 gives "1.00 GiB".
std::string format_size(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  const double n = static_cast<double>(bytes);
  if (bytes < kKiB) return std::to_string(bytes) + " B";
  if (bytes < kMiB) return with_decimals(n / static_cast<double>(kKiB), 1, "KiB");
  if (bytes < kGiB) return with_decimals(n / static_cast<double>(kMiB), 1, "MiB");
  return with_decimals(n / static_cast<double>(kGiB), 2, "GiB");
}

Result<std::uint64_t> tree_size(const fs::path& p) { return platform::tree_size(p); }

json data_size_to_json(const DataSize& s) {
  json j = json::object();
  j["total"] = s.total;
  j["purgeable"] = s.purgeable;
  j["totalDisplay"] = format_size(s.total);
  j["purgeableDisplay"] = format_size(s.purgeable);
  return j;
}

json purge_result_to_json(const PurgeResult& r) {
  json j = json::object();
  j["bytesFreed"] = r.bytes_freed;
  j["profileName"] = r.profile_name;
  return j;
}

json batch_purge_result_to_json(const BatchPurgeResult& r) {
  json j = json::object();
  j["bytesFreed"] = r.bytes_freed;
  j["purged"] = r.purged;
  j["skippedRunning"] = r.skipped_running;
  return j;
}

Result<DataSize> measure_data_dir(const fs::path& data_dir, std::span<const std::string_view> rebuilt) {
  auto entries = top_level_entries(data_dir);
  if (!entries) return fail(entries.error());
  DataSize size;
  if (!*entries) return size;
  for (const fs::path& entry : **entries) {
    std::uint64_t bytes = platform::tree_size(entry).value_or(0);
    size.total += bytes;
    if (is_cache_dir_name(path_text(entry.filename()))) size.purgeable += bytes;
  }
  for (const fs::path& entry : rebuilt_entries(data_dir, rebuilt)) size.purgeable += platform::tree_size(entry).value_or(0);
  return size;
}

Result<std::uint64_t> purge_caches(const fs::path& data_dir, std::span<const std::string_view> rebuilt) {
  // The listing is complete before anything is deleted, so deleting cannot disturb it.
  auto entries = top_level_entries(data_dir);
  if (!entries) return fail(entries.error());
  std::uint64_t freed = 0;
  if (!*entries) return freed;
  std::vector<fs::path> doomed;
  for (const fs::path& entry : **entries)
    if (is_cache_dir_name(path_text(entry.filename()))) doomed.push_back(entry);
  for (fs::path& entry : rebuilt_entries(data_dir, rebuilt)) doomed.push_back(std::move(entry));
  for (const fs::path& entry : doomed) {
    platform::RemoveOutcome out = platform::remove_tree_measured(entry);
    // A partly deleted entry counts nothing: only what is entirely gone is reported.
    if (out.removed) freed += out.bytes;
  }
  return freed;
}

}  // namespace velmora
