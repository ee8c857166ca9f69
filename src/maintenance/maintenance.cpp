#include "maintenance/maintenance.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "lib/app_ctx.h"
#include "lib/shell_port.h"
#include "platform/tree_ops.h"
#include "process/inventory.h"
#include "store/history.h"

namespace velmora {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string with_decimals(double value, int decimals, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", decimals, value, unit);
  return buf;
}

// Top-level entries of an existing data directory. nullopt result value: the directory
// does not exist (its metadata cannot be read, links followed as the profile's own
// applications would).
Result<std::optional<std::vector<fs::path>>> top_level_entries(const fs::path& data_dir) {
  std::error_code ec;
  (void)fs::status(data_dir, ec);
  if (ec) return std::optional<std::vector<fs::path>>{};
  std::vector<fs::path> entries;
  fs::directory_iterator it(data_dir, ec);
  if (ec) return fail(AppError::io_errno(ec.value()));
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return fail(AppError::io_errno(ec.value()));
  return std::optional<std::vector<fs::path>>(std::move(entries));
}

Result<Profile> lookup_profile(AppCtx& ctx, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  auto pos = find_profile(*store, id);
  if (!pos) return fail(AppError::profile_not_found());
  return store->profiles[*pos];
}

}  // namespace

bool is_cache_dir_name(std::string_view name) {
  for (std::string_view cache : CACHE_DIR_NAMES) {
    if (ascii_iequal(name, cache)) return true;
  }
  return false;
}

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

Result<DataSize> measure_data_dir(const fs::path& data_dir) {
  auto entries = top_level_entries(data_dir);
  if (!entries) return fail(entries.error());
  DataSize size;
  if (!*entries) return size;
  for (const fs::path& entry : **entries) {
    std::uint64_t bytes = platform::tree_size(entry).value_or(0);
    size.total += bytes;
    if (is_cache_dir_name(entry.filename().native())) size.purgeable += bytes;
  }
  return size;
}

Result<std::uint64_t> purge_caches(const fs::path& data_dir) {
  // The listing is complete before anything is deleted, so deleting cannot disturb it.
  auto entries = top_level_entries(data_dir);
  if (!entries) return fail(entries.error());
  std::uint64_t freed = 0;
  if (!*entries) return freed;
  for (const fs::path& entry : **entries) {
    if (!is_cache_dir_name(entry.filename().native())) continue;
    platform::RemoveOutcome out = platform::remove_tree_measured(entry);
    // A partly deleted entry counts nothing: only what is entirely gone is reported.
    if (out.removed) freed += out.bytes;
  }
  return freed;
}

Result<DataSize> profile_data_size(AppCtx& ctx, const Uuid& id) {
  auto profile = lookup_profile(ctx, id);
  if (!profile) return fail(profile.error());
  return measure_data_dir(fs::path(profile->data_dir));
}

Result<PurgeResult> purge_profile_cache(AppCtx& ctx, const Uuid& id) {
  auto profile = lookup_profile(ctx, id);
  if (!profile) return fail(profile.error());
  if (is_profile_running(*profile)) {
    return fail(AppError::message(profile->name + " is running. Stop it first to purge its caches."));
  }
  auto freed = purge_caches(fs::path(profile->data_dir));
  if (!freed) return fail(freed.error());
  record_history(ctx, HistoryKind::CachePurged, profile->name, "freed " + format_size(*freed));
  return PurgeResult{*freed, profile->name};
}

BatchPurgeResult purge_all_caches(AppCtx& ctx) {
  std::vector<Profile> profiles;
  {
    auto store = lock_recovering(ctx.profile_store);
    profiles = store->profiles;
  }
  const auto running = running_data_dirs();
  BatchPurgeResult result;
  for (const Profile& p : profiles) {
    if (running.contains(p.data_dir)) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    auto freed = purge_caches(fs::path(p.data_dir));
    if (!freed) {
      result.skipped_running.push_back(p.name);
      continue;
    }
    result.bytes_freed += *freed;
    if (*freed > 0) result.purged.push_back(p.name);
  }
  record_history(ctx, HistoryKind::CachePurged, std::nullopt,
                 "batch purged " + std::to_string(result.purged.size()) + " profile(s), freed " +
                     format_size(result.bytes_freed));
  return result;
}

void auto_purge_after_stop(AppCtx& ctx, ShellPort& shell, std::string name, fs::path data_dir) noexcept {
  try {
    // Gives the stopped processes time to release their files.
    std::this_thread::sleep_for(kAutoPurgeDelay);
    auto freed = purge_caches(data_dir);
    if (!freed || *freed == 0) return;
    record_history(ctx, HistoryKind::CachePurged, name, "auto-purged " + format_size(*freed) + " after stop");
    shell.emit_event("cache-purged", json(*freed));
  } catch (...) {
    // A background purge has no one to report to; the stop already answered.
  }
}

}  // namespace velmora
