#include "process/stop.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "platform/processes.h"

namespace velmora {

int kill_rank(std::string_view command_line) { return command_line.find("chrome_crashpad_handler") != std::string_view::npos ? 0 : 1; }

std::vector<ProcessRecord> ordered_by_kill_rank(std::vector<ProcessRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const ProcessRecord& a, const ProcessRecord& b) { return kill_rank(a.command_line) < kill_rank(b.command_line); });
  return records;
}

std::uint32_t stop_profile_instances(std::string_view data_dir, AppKind kind) {
  const auto matched = match_profile_processes(platform::list_processes(cli_environment_query()), data_dir, kind);
  if (matched.empty()) return 0;
  const auto count = static_cast<std::uint32_t>(matched.size());
  std::vector<std::uint32_t> pids;
  pids.reserve(matched.size());
  for (const auto& r : matched) pids.push_back(r.pid);

  for (const auto& r : ordered_by_kill_rank(matched)) platform::request_close(r.pid);

  // Returns as soon as the last one ends, not at the next tick of a poll.
  if (platform::wait_for_exit(pids, kStopGrace, kStopPoll)) return count;

  // Forced pass over a fresh match, so processes that appeared meanwhile go too.
  for (const auto& r : ordered_by_kill_rank(match_profile_processes(platform::list_processes(cli_environment_query()), data_dir, kind)))
    platform::terminate_tree(r.pid);
  std::this_thread::sleep_for(kStopSettle);
  return count;
}

}  // namespace velmora
