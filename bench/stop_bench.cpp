// Stopping a cooperative five-process instance (a parent with four helpers that close on
// the polite request): the median of stop_profile_instances against its peer, the same
// signals sent by hand and polled every millisecond. Goal: at most 15 ms beyond the peer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "process/inventory.h"
#include "app/process_cache.h"
#include "process/stop.h"
#include "app/launch_ops.h"
#include "model/storage.h"

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::median;

namespace {

constexpr int kRuns = 15;
// Counts the parent as well: start_instance asks for kProcesses - 1 = 4 helpers, and the listing
// has to match 5.
constexpr std::size_t kProcesses = 5;

// Starts the instance and waits until all five processes are listed.
std::uint32_t start_instance(const fs::path& app, const std::string& data) {
  auto pid = platform::spawn_child(app, {std::string(platform::kDataDirSwitch) + data, "--children", std::to_string(kProcesses - 1)});
  // Zero stands for a failed spawn; main then ends with status 1.
  if (!pid) return 0;
  const auto end = Clock::now() + std::chrono::seconds(10);
  // Listing again every 5 ms keeps process start-up out of the timed part. After 10 seconds the
  // wait gives up and the pid is returned all the same, whatever number matched.
  while (Clock::now() < end && match_profile_processes(platform::list_processes(), data, AppKind::Claude).size() != kProcesses)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return *pid;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("velmora-stop-bench-" + to_string(new_profile_id().value()));
  fs::create_directories(root);
  const fs::path app = root / "claude-desktop";  // carries the "claude" signature
  fs::create_symlink(VELMORA_FAKE_APP, app);

  std::vector<double> ours, floor, listing;
  for (int i = 0; i < kRuns; ++i) {
    // Processes are matched by their data folder, so a folder of its own for each run keeps one
    // run's instance apart from the next.
    const std::string data = (root / ("data-" + std::to_string(i))).string();
    const auto pid = start_instance(app, data);
    if (pid == 0) return 1;
    const auto t0 = Clock::now();
    const auto n = stop_profile_instances(data, AppKind::Claude);
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    (void)platform::reap_child(pid);
    // A differing count is only reported; the run's time stays in the sample.
    if (n != kProcesses) std::fprintf(stderr, "run %d matched %u processes\n", i, n);

    const std::string peer_data = data + "-peer";
    const auto peer = start_instance(app, peer_data);
    if (peer == 0) return 1;
    const auto tl = Clock::now();
    const auto procs = match_profile_processes(platform::list_processes(), peer_data, AppKind::Claude);
    // One reading ends the listing time and starts the peer's clock, so the listing counts in
    // `ours` but not in `floor`.
    const auto t1 = Clock::now();
    // Ours lists the processes first; the peer is handed them.
    listing.push_back(std::chrono::duration<double, std::milli>(t1 - tl).count());
    for (const auto& r : procs) platform::request_close(r.pid);
    // Waits for the slowest of the matched processes; with an empty list it ends at once.
    while (std::any_of(procs.begin(), procs.end(), [](const ProcessRecord& r) { return platform::process_alive(r.pid); }))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    floor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    (void)platform::reap_child(peer);
  }
  fs::remove_all(root);

  // With 15 runs the median is the eighth smallest time, so a few slow runs hardly move it.
  const double m = median(ours), f = median(floor);
  std::printf("stop_profile_instances, cooperative %zu-process instance, %d runs\n", kProcesses, kRuns);
  std::printf("  ours: median %.1f ms (min %.1f, max %.1f)\n", m, *std::min_element(ours.begin(), ours.end()),
              *std::max_element(ours.begin(), ours.end()));
  std::printf("  peer (signals by hand, 1 ms polling): median %.1f ms\n", f);
  // For example, 32.0 ms against a peer of 20.0 ms is 12.0 ms beyond, so met; exactly 15.0 still
  // counts. A miss is only printed and leaves the exit status at 0.
  std::printf("  beyond the peer: %.1f ms; goal <= 15 ms: %s\n", m - f, m - f <= 15.0 ? "met" : "MISSED");
  // The process count comes from a fresh listing made here, after the runs, while the median comes
  // from the timed ones.
  std::printf("  of which the process listing (median, %zu processes on the system): %.1f ms\n", platform::list_processes().size(),
              median(listing));
  return 0;
}
