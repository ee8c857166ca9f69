/*
 * Answers which profiles have running processes and stops them before their data is touched.
 * Running checks and instance lists go through one of two short-lived listings, each behind its
 * own lock. The checks that guard a data change read the processes afresh, so a cached listing
 * cannot hide a survivor. Callers stop first, then refuse if the folder is still in use.
 */
#include "app/process_cache.h"

#include <chrono>

#include "base/lock_recovering.h"
#include "process/stop.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCacheLifetime = std::chrono::milliseconds(250);

struct CacheSlot {
  bool filled = false;
  Clock::time_point stamp{};
  std::vector<ProcessRecord> listing;
};

// The full listing, and the command lines alone for the running checks.
Guarded<CacheSlot>& cache() {
  static Guarded<CacheSlot> slot;
  return slot;
}
Guarded<CacheSlot>& lines_cache() {
  static Guarded<CacheSlot> slot;
  return slot;
}

std::vector<ProcessRecord> cached(Guarded<CacheSlot>& where, std::vector<ProcessRecord> (*list)()) {
  const auto requested = Clock::now();
  {
    auto slot = lock_recovering(where);
    // Ages are cut to whole milliseconds: a listing 249 ms old is reused, one 250 ms old is read
    // again.
    if (slot->filled && std::chrono::duration_cast<std::chrono::milliseconds>(requested - slot->stamp) < kCacheLifetime)
      return slot->listing;
  }
  // The lock is not held while /proc is read; concurrent callers may both list and the
  // later store wins.
  auto fresh = list();
  auto slot = lock_recovering(where);
  slot->filled = true;
  // Stamped with the time taken before the read, so a slow listing counts as older, not fresher,
  // than its contents.
  slot->stamp = requested;
  slot->listing = fresh;
  return fresh;
}

std::vector<ProcessRecord> full_listing() { return platform::list_processes(cli_environment_query()); }
std::vector<ProcessRecord> lines_listing() { return platform::list_command_lines(cli_environment_query()); }

}  // namespace

std::vector<ProcessRecord> cached_processes() { return cached(cache(), &full_listing); }

void invalidate_process_cache() {
  for (auto* where : {&cache(), &lines_cache()}) {
    auto slot = lock_recovering(*where);
    slot->filled = false;
    slot->listing.clear();
  }
}

std::unordered_set<std::string> running_data_dirs(const std::vector<Profile>& profiles) {
  return velmora::running_data_dirs(cached(lines_cache(), &lines_listing), profiles);
}

// Can lag a start or exit by up to the cache lifetime, so it does not replace the checks before a
// data change.
bool is_profile_running(const Profile& p) { return running_data_dirs({p}).contains(p.data_dir); }

std::vector<RunningInstance> list_running_instances(const std::vector<Profile>& profiles) {
  return running_instances(cached_processes(), profiles);
}

AppError still_running(const Profile& p, std::uint32_t pid, std::string_view program) {
  return AppError::of<Err::StillRunning>(p.name, std::to_string(pid), program);
}

// The stop count is dropped because only a fresh match shows whether something survived; the error
// names the first survivor.
Status stop_before_data_change(const Profile& p) {
  (void)stop_instances(p);
  const auto left = match_profile_processes(platform::list_processes(cli_environment_query()), p.data_dir, p.app_kind);
  if (!left.empty()) return fail(still_running(p, left.front().pid, program_of(left.front())));
  return {};
}

// Looks at use of the folder rather than at the profile's own processes, so it also catches
// programs the stop did not match.
Status refuse_data_in_use(const Profile& p, const fs::path& data_dir) {
  if (const auto users = platform::processes_using(data_dir); !users.empty())
    return fail(still_running(p, users.front().pid, users.front().program));
  return {};
}

std::uint32_t stop_instances(const Profile& p) {
  invalidate_process_cache();
  const std::uint32_t count = stop_profile_instances(p.data_dir, p.app_kind);
  // Emptied again because a check made during the stop may have cached processes that have since
  // ended.
  invalidate_process_cache();
  return count;
}

}  // namespace velmora
