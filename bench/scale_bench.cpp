// How the list operations and the folder bindings grow: each row at 200, 2,000 and 20,000
// profiles (the bindings rows at as many folder bindings), side by side, with the ratio per tenfold. A linear
// operation's ratio is about 10 or less; an unchanged poll's should stay near 1.
//
//   poll              list_profiles through the dispatcher, nothing changed (the page's poll)
//   poll, changed     the same just after another process saved the list
//   reorder, rename   in the back-end: one kind's order reversed and saved; one rename
//   velmoractl ...    the whole command as a terminal runs it (start-up, the work, exit):
//                     list_profiles, reorder_profiles (the ids on standard input),
//                     rename_profile, and which / bind / run from a bound folder (n
//                     bindings over 200 profiles, then n bindings over n profiles)
//
//   velmora_scale_bench [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "app/dispatcher.h"
#include "app/headless_shell.h"
#include "app/profile_ops.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "model/bindings.h"
#include "model/text_path.h"
#include "platform/env.h"
#include "store/bindings_file.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

extern char** environ;

namespace {

using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr std::array<int, 3> kSizes{200, 2000, 20000};

// velmoractl ARGS in `cwd`, standard input from `input` (or /dev/null), output discarded;
// the wall time in ms, or a negative figure when it failed.
double time_ctl(const fs::path& cwd, const std::vector<std::string>& args, const fs::path& input = "/dev/null") {
  std::vector<std::string> words{VELMORA_CTL};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path back = fs::current_path();
  fs::current_path(cwd);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(back);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = ms_since(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Fixture {
  fs::path home;
  fs::path bound_deep;  // a folder below a bound one, as a terminal sits in a project
  Uuid cli_id;          // the Claude Code profile bound there
};

// A home with `profiles` profiles and `bindings` folder bindings (folder i bound to profile
// i mod `profiles`), written directly: creating 20,000 profiles one by one is not the
// question. Exits on failure.
Fixture make_home(const fs::path& home, int profiles, int bindings) {
  fs::create_directories(home);
  platform::set_env_var("HOME", home.string());
  ProfileStore store = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
  if (!initialize_store(store)) std::exit(1);
  for (int i = 0; i < profiles; ++i) {
    Profile p;
    p.id = new_profile_id().value();
    p.app_kind = kAllKinds[i % kKindCount];
    p.name = "Profile " + std::to_string(i);
    p.data_dir = path_text(store.roots.profiles_root / kind_folder(p.app_kind) / to_string(p.id));
    p.created_at = now_utc();
    store.profiles.push_back(std::move(p));
  }
  Bindings b;
  for (int i = 0; i < bindings; ++i) {
    const Profile& p = store.profiles[static_cast<std::size_t>(i % profiles)];
    b.folders.push_back({path_text(home / "work" / ("p" + std::to_string(i))), p.app_kind, p.id});
  }
  // A Claude Code binding near the middle of the file.
  const int chosen = bindings / 2 - (bindings / 2) % static_cast<int>(kKindCount) + static_cast<int>(index_of(AppKind::ClaudeCli));
  Fixture f{home, home / "work" / ("p" + std::to_string(chosen)) / "src" / "lib", b.folders[static_cast<std::size_t>(chosen)].profile_id};
  if (!save_profiles(store) || !save_bindings(bindings_file(store.roots), b)) std::exit(1);
  fs::create_directories(f.bound_deep);
  fs::create_directories(home / "work" / "new");
  return f;
}

struct Row {
  const char* name;
  const char* goal;
  std::array<double, kSizes.size()> ms{};
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = fs::temp_directory_path() / ("velmora-scale-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  // `run` starts this stand-in for the console tool: it exits at once.
  fs::create_directories(root / "bin");
  fs::create_symlink("/bin/true", root / "bin/claude");
  platform::set_env_var("PATH", path_text(root / "bin") + ":" + platform::env_var("PATH").value_or("/usr/bin:/bin"));

  std::vector<Row> rows{
      {"poll (back-end)", "<= 100 ms"},
      {"poll, changed (back-end)", ""},
      {"reorder (back-end)", ""},
      {"rename (back-end)", ""},
      {"velmoractl list_profiles", "<= 150 ms"},
      {"velmoractl reorder_profiles", "<= 150 ms"},
      {"velmoractl rename_profile", "<= 150 ms"},
      {"velmoractl which (bound folder)", "<= 50 ms"},
      {"velmoractl bind", ""},
      {"velmoractl run (bound folder)", ""},
      {"  the same three, n profiles too:", ""},
      {"velmoractl which", ""},
      {"velmoractl bind", ""},
      {"velmoractl run", ""},
  };
  auto put = [&](std::size_t row, std::size_t size, std::vector<double> v) {
    const bool failed = std::any_of(v.begin(), v.end(), [](double x) { return x < 0; });
    rows[row].ms[size] = failed ? -1 : median(std::move(v));
  };

  platform::set_env_var("XDG_CONFIG_HOME", std::nullopt);
  platform::set_env_var("XDG_DATA_HOME", std::nullopt);
  for (std::size_t s = 0; s < kSizes.size(); ++s) {
    const int n = kSizes[s];
    const fs::path home = root / std::to_string(n) / "home";
    // The list operations at n profiles (each profile's folder bound to it); the bindings
    // rows at n bindings over 200 profiles, as one person binds many folders, and once more
    // with n profiles as well.
    const Fixture listed = make_home(home, n, n);
    const Fixture bound = make_home(root / std::to_string(n) / "bound-home", kSizes[0], n);
    platform::set_env_var("HOME", home.string());
    const fs::path& bound_deep = listed.bound_deep;
    const Uuid cli_id = listed.cli_id;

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

    std::vector<std::vector<double>> t(rows.size());
    for (int r = 0; r < rounds; ++r) {
      std::reverse(ids.begin(), ids.end());
      auto t0 = Clock::now();
      if (!reorder_profiles(*ctx, shell, AppKind::Claude, ids)) return 1;
      t[2].push_back(ms_since(t0));
      t0 = Clock::now();
      if (!rename_profile(*ctx, shell, cli_id, "Renamed " + std::to_string(r))) return 1;
      t[3].push_back(ms_since(t0));

      (void)dispatch_and_wait(env, "list_profiles");  // settles the process listing's cache
      t0 = Clock::now();
      auto listed = dispatch_and_wait(env, "list_profiles");
      t[0].push_back(ms_since(t0));
      if (!listed.ok || listed.value.size() != static_cast<std::size_t>(n)) return 1;

      // Another process's save: the next poll reads the file again.
      {
        ProfileStore other = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
        if (!reload_profiles(other) || !save_profiles(std::as_const(other))) return 1;
      }
      t0 = Clock::now();
      (void)dispatch_and_wait(env, "list_profiles");
      t[1].push_back(ms_since(t0));

      t[4].push_back(time_ctl(home, {"list_profiles"}));
      std::reverse(ids.begin(), ids.end());
      {
        json order = json::array();
        for (const auto& id : ids) order.push_back(to_string(id));
        json req{{"cmd", "reorder_profiles"}, {"args", {{"kind", "claude"}, {"orderedIds", order}}}};
        std::ofstream(root / "reorder.json") << req.dump() << "\n";
      }
      t[5].push_back(time_ctl(home, {}, root / "reorder.json"));
      t[6].push_back(time_ctl(home, {"rename_profile", json{{"id", to_string(cli_id)}, {"name", "Again " + std::to_string(r)}}.dump()}));
      t[11].push_back(time_ctl(bound_deep, {"which"}));
      t[12].push_back(time_ctl(home / "work" / "new", {"bind", to_string(cli_id)}));
      t[13].push_back(time_ctl(bound_deep, {"run", "claude-cli"}));
      platform::set_env_var("HOME", bound.home.string());
      t[7].push_back(time_ctl(bound.bound_deep, {"which"}));
      t[8].push_back(time_ctl(bound.home / "work" / "new", {"bind", to_string(bound.cli_id)}));
      t[9].push_back(time_ctl(bound.bound_deep, {"run", "claude-cli"}));
      platform::set_env_var("HOME", home.string());
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!t[i].empty()) put(i, s, t[i]);
  }

  std::printf("%-32s %10s %10s %10s %9s %9s  %s\n", "median ms", "200", "2,000", "20,000", "x/10 (1)", "x/10 (2)", "goal at 20,000");
  for (const auto& row : rows) {
    if (row.name[0] == ' ') {
      std::printf("%s\n", row.name);
      continue;
    }
    auto cell = [](double v) {
      char buf[16];
      if (v < 0)
        std::snprintf(buf, sizeof buf, "failed");
      else
        std::snprintf(buf, sizeof buf, "%.1f", v);
      return std::string(buf);
    };
    auto ratio = [](double a, double b) {
      char buf[16];
      if (a <= 0 || b < 0)
        std::snprintf(buf, sizeof buf, "-");
      else
        std::snprintf(buf, sizeof buf, "%.1f", b / a);
      return std::string(buf);
    };
    std::printf("%-32s %10s %10s %10s %9s %9s  %s\n", row.name, cell(row.ms[0]).c_str(), cell(row.ms[1]).c_str(), cell(row.ms[2]).c_str(),
                ratio(row.ms[0], row.ms[1]).c_str(), ratio(row.ms[1], row.ms[2]).c_str(), row.goal);
  }
  std::printf("x/10: the factor per tenfold, 200 -> 2,000 (1) and 2,000 -> 20,000 (2); linear is 10 or less\n");
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
