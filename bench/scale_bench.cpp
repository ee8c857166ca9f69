// How the list operations grow with the number of profiles: reorder_profiles (one kind's
// order reversed, saved) and the page's poll of list_profiles (through the dispatcher, the
// file unchanged, and once just after another process changed it) at 1,000, 5,000 and
// 20,000 profiles. Each figure is printed with its cost per profile: a linear operation
// keeps that column about flat; the unchanged poll should stay about flat in total.
//
//   velmora_scale_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "app/dispatcher.h"
#include "app/profile_ops.h"
#include "app/headless_shell.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

namespace {

using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = fs::temp_directory_path() / ("velmora-scale-bench-" + std::to_string(Clock::now().time_since_epoch().count()));

  std::printf("%-9s %14s %14s %14s %14s %16s\n", "profiles", "reorder ms", "µs/profile", "poll ms", "changed ms", "µs/profile");
  for (const int n : {1000, 5000, 20000}) {
    const fs::path home = root / std::to_string(n) / "home";
    fs::create_directories(home);
    platform::set_env_var("HOME", home.string());
    platform::set_env_var("XDG_CONFIG_HOME", std::nullopt);
    platform::set_env_var("XDG_DATA_HOME", std::nullopt);
    {
      // The list is written directly: creating 20,000 profiles one by one is not the question.
      ProfileStore store = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
      if (!initialize_store(store)) return 1;
      for (int i = 0; i < n; ++i) {
        Profile p;
        p.id = new_profile_id();
        p.app_kind = kAllKinds[i % kKindCount];
        p.name = "Profile " + std::to_string(i);
        p.data_dir = path_text(store.roots.profiles_root / kind_folder(p.app_kind) / to_string(p.id));
        p.created_at = now_utc();
        store.profiles.push_back(std::move(p));
      }
      if (!save_profiles(store)) return 1;
    }

    auto ctx = start_backend_or_exit();
    WorkerPool pool(2);
    HeadlessShell shell(nullptr);
    DispatchEnv env{*ctx, shell, pool};
    std::vector<Uuid> ids;
    {
      auto store = lock_recovering(ctx->profile_store);
      for (const auto& p : store->profiles)
        if (p.app_kind == AppKind::Claude) ids.push_back(p.id);
    }

    std::vector<double> reorder, poll, changed;
    for (int r = 0; r < rounds; ++r) {
      std::reverse(ids.begin(), ids.end());
      auto t0 = Clock::now();
      if (!reorder_profiles(*ctx, shell, AppKind::Claude, ids)) return 1;
      reorder.push_back(ms_since(t0));

      (void)dispatch_and_wait(env, "list_profiles");  // settles the process listing's cache
      t0 = Clock::now();
      auto listed = dispatch_and_wait(env, "list_profiles");
      poll.push_back(ms_since(t0));
      if (!listed.ok || listed.value.size() != static_cast<std::size_t>(n)) return 1;

      // Another process's save: the next poll reads the file again.
      {
        ProfileStore other = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
        if (!reload_profiles(other) || !save_profiles(std::as_const(other))) return 1;
      }
      t0 = Clock::now();
      (void)dispatch_and_wait(env, "list_profiles");
      changed.push_back(ms_since(t0));
    }
    const double re = median(reorder), po = median(poll), ch = median(changed);
    std::printf("%-9d %14.1f %14.2f %14.1f %14.1f %16.2f\n", n, re, 1000.0 * re / n, po, ch, 1000.0 * ch / n);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
