// list_profiles through the dispatcher with 200 profiles while about 500 extra processes
// run, against `ps -eo pid,ppid,args` in the same run. Every timed list_profiles starts
// with an empty process cache, so each one reads /proc in full. A fifth of the extra
// processes are command-line stand-ins (named claude, codex and node, with the kind's
// variable set, half of them to a profile's home), whose environments the running check
// reads. Goal: median at most half of ps's.
//
//   velmora_list_profiles_bench [EXTRA_PROCESSES] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "app/app_ctx.h"
#include "app/dispatcher.h"
#include "app/headless_shell.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "process/inventory.h"
#include "app/process_cache.h"
#include "model/text_path.h"

namespace {

using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

// Ends exactly the processes this program started, whatever happens.
struct Children {
  // Holds pids of children that spawned successfully, in start order; the spawning loop adds each
  // one right after its start.
  std::vector<std::uint32_t> pids;
  ~Children() {
    // Every tree is told to end before the first reap. An ended child keeps its pid until it is
    // reaped, so no number in the list can pass to a stranger while this pass still uses it.
    for (auto pid : pids) platform::terminate_tree(pid);
    for (auto pid : pids) (void)platform::reap_child(pid);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int extra = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
  constexpr int kProfiles = 200;

  // A private home so that the benchmark never touches the user's data.
  const fs::path root = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(root / "home");
  platform::set_env_var("HOME", (root / "home").string());
  platform::set_env_var("XDG_CONFIG_HOME", std::nullopt);
  platform::set_env_var("XDG_DATA_HOME", std::nullopt);

  int status = 0;
  {
    auto ctx = start_backend_or_exit();
    WorkerPool pool(2);
    HeadlessShell shell(&pool);
    DispatchEnv env{*ctx, shell, pool};
    const char* kinds[] = {"claude", "claude-cli", "codex", "codex-cli"};
    std::vector<std::string> desktop_dirs;
    std::vector<std::pair<AppKind, std::string>> cli_dirs;
    for (int i = 0; i < kProfiles; ++i) {
      auto r = dispatch_and_wait(env, "create_profile",
                                 {{"args", {{"appKind", kinds[i % 4]}, {"name", "Profile " + std::to_string(i)}, {"color", "blue"}}}});
      if (!r.ok) {
        std::fprintf(stderr, "create_profile failed: %s\n", r.error.c_str());
        return 1;
      }
      const auto kind = parse_app_kind(kinds[i % 4]);
      if (i % 2 == 0)
        desktop_dirs.push_back(r.value["dataDir"]);
      else
        cli_dirs.emplace_back(*kind, r.value["dataDir"]);
    }

    Children children;
#ifdef VELMORA_FAKE_APP
    const fs::path program = VELMORA_FAKE_APP;
    // The command-line stand-ins: the same program under the names the running check reads.
    fs::create_directories(root / "bin");
    for (const char* name : {"claude", "codex", "node"}) fs::create_symlink(program, root / "bin" / name);
#else
    const fs::path program = "/bin/sleep";
#endif
    std::size_t cli_started = 0;
    for (int i = 0; i < extra; ++i) {
      std::vector<std::string> args;
      platform::EnvVars vars;
      fs::path started = program;
#ifdef VELMORA_FAKE_APP
      // A fifth run "as" a profile, the rest as other Chromium-like processes.
      const std::string dir = i % 5 == 0 && i / 5 < static_cast<int>(desktop_dirs.size()) ? desktop_dirs[static_cast<std::size_t>(i / 5)]
                                                                                          : (root / "other" / std::to_string(i)).string();
      args = {"--type=renderer", std::string(platform::kDataDirSwitch) + dir, "--lang=en-US", "--enable-features=SomeFeature,OtherFeature"};
      if (i % 5 == 1) {
        // Every other one runs as a profile; the rest set the variable to a folder of no profile.
        const auto& [kind, cli_dir] = cli_dirs[(cli_started / 2) % cli_dirs.size()];
        const std::string home =
            cli_started % 2 == 0 ? path_text(*home_path(kind, text_path(cli_dir))) : (root / "other-home" / std::to_string(i)).string();
        static constexpr const char* kNames[] = {"claude", "codex", "node"};
        started = root / "bin" / kNames[cli_started % 3];
        args = {"--cli-stand-in"};
        vars = {{std::string(*facts(kind).isolation_var), home}};
        ++cli_started;
      }
#else
      args = {"600"};
#endif
      auto pid = platform::spawn_child(started, args, vars);
      if (!pid) {
        std::fprintf(stderr, "could not start extra process %d: %s\n", i, pid.error().message().c_str());
        status = 1;
        break;
      }
      children.pids.push_back(*pid);
    }
    // Let them all reach their command lines.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto listed = platform::list_processes().size();

    std::vector<double> ours, ps, cached, check;
    std::vector<Profile> profiles = lock_recovering(ctx->profile_store)->profiles;
    std::size_t running = 0;
    for (int i = 0; i < rounds + 3; ++i) {
      invalidate_process_cache();
      auto t0 = Clock::now();
      auto r = dispatch_and_wait(env, "list_profiles");
      const double a = ms_since(t0);
      t0 = Clock::now();
      auto again = dispatch_and_wait(env, "list_profiles");  // right after: within the 250 ms cache
      const double c = ms_since(t0);
      t0 = Clock::now();
      auto p = platform::run_capture("ps", {"-eo", "pid,ppid,args"});
      const double b = ms_since(t0);
      // The running check alone: the light listing with the environments it reads, and the
      // attribution over every profile.
      invalidate_process_cache();
      t0 = Clock::now();
      const auto dirs = running_data_dirs(profiles);
      const double k = ms_since(t0);
      if (!r.ok || !p || p->exit_code != 0 || !again.ok) {
        std::fprintf(stderr, "round %d failed\n", i);
        return 1;
      }
      if (i < 3) continue;  // warm-up
      ours.push_back(a);
      ps.push_back(b);
      cached.push_back(c);
      check.push_back(k);
      if (dirs.empty()) std::fprintf(stderr, "round %d: nothing running\n", i);
      running =
          static_cast<std::size_t>(std::count_if(r.value.begin(), r.value.end(), [](const json& x) { return x["isRunning"] == true; }));
    }

    const double m_ours = median(ours), m_ps = median(ps), ratio = m_ours / m_ps;
    std::printf(
        "list_profiles benchmark: %d profiles (%zu shown running), %d extra processes (%zu command-line stand-ins), %zu processes listed, "
        "%d rounds\n",
        kProfiles, running, extra, cli_started, listed, rounds);
    std::printf("  list_profiles via dispatcher, cold /proc listing : median %8.3f ms\n", m_ours);
    std::printf("  ps -eo pid,ppid,args                              : median %8.3f ms\n", m_ps);
    std::printf("  running check alone (listing, environments, match): median %8.3f ms  (ratio to ps %.3f)\n", median(check),
                median(check) / m_ps);
    std::printf("  ratio ours / ps                                   : %8.3f  (goal <= 0.5: %s)\n", ratio,
                ratio <= 0.5 ? "met" : "NOT met");
    std::printf("  list_profiles within the 250 ms cache (for scale) : median %8.3f ms\n", median(cached));
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return status;
}
