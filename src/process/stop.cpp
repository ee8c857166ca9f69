#include "process/stop.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "lib/app_ctx.h"
#include "lib/shell_port.h"
#include "maintenance/auto_purge.h"
#include "store/history.h"

namespace velmora {

int kill_rank(std::string_view command_line) {
  static constexpr std::string_view kRules[] = {"/Contents/MacOS/", " Helper", "chrome_crashpad_handler", "/Contents/Resources/"};
  for (int rank = 0; rank < 4; ++rank) {
    if (command_line.find(kRules[rank]) != std::string_view::npos) return rank;
  }
  return 4;
}

std::vector<ProcessRecord> ordered_by_kill_rank(std::vector<ProcessRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const ProcessRecord& a, const ProcessRecord& b) { return kill_rank(a.command_line) < kill_rank(b.command_line); });
  return records;
}

std::uint32_t stop_profile_instances(std::string_view data_dir, AppKind kind) {
  invalidate_process_cache();
  const auto matched = match_profile_processes(list_processes(), data_dir, kind);
  if (matched.empty()) return 0;
  const auto count = static_cast<std::uint32_t>(matched.size());
  std::vector<std::uint32_t> pids;
  pids.reserve(matched.size());
  for (const auto& r : matched) pids.push_back(r.pid);

  for (const auto& r : ordered_by_kill_rank(matched)) platform::request_close(r.pid);

  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kStopPoll);
    const bool any_alive = std::any_of(pids.begin(), pids.end(), [](std::uint32_t pid) { return platform::process_alive(pid); });
    if (!any_alive) {
      invalidate_process_cache();
      return count;
    }
  }

  // Forced pass over a fresh match, so processes that appeared meanwhile go too.
  invalidate_process_cache();
  for (const auto& r : ordered_by_kill_rank(match_profile_processes(list_processes(), data_dir, kind))) platform::terminate_tree(r.pid);
  std::this_thread::sleep_for(kStopSettle);
  invalidate_process_cache();
  return count;
}

Result<std::uint32_t> stop_profile(AppCtx& ctx, ShellPort& shell, const Uuid& id) {
  auto store = lock_recovering(ctx.profile_store);
  const auto index = find_profile(*store, id);
  if (!index) return fail(AppError::profile_not_found());
  Profile& profile = store->profiles[*index];
  const std::uint32_t count = stop_profile_instances(profile.data_dir, profile.app_kind);
  profile.running = false;
  record_history(ctx, HistoryKind::Stopped, profile.name, "stopped " + std::to_string(count) + " process(es)");
  const bool purge = lock_recovering(ctx.preferences)->auto_purge_cache_on_stop;
  const std::string name = profile.name;
  const fs::path data_dir = profile.data_dir;
  store.unlock();

  if (purge) {
    AppCtx* c = &ctx;
    ShellPort* s = &shell;
    shell.spawn_background([c, s, name, data_dir] { auto_purge_after_stop(*c, *s, name, data_dir); });
  }
  return count;
}

}  // namespace velmora
