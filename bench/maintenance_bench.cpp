// Data size, cache purge and default-data import on generated 100,000-file trees, each
// against its peer in the same run, rounds interleaved so that both see the same machine:
//   profile data size        vs  du -sb      goal: ratio <= 1.2
//   cache purge              vs  rm -rf      goal: ratio <= 1.2
//   default-data import      vs  cp -a       goal: ratio <= 1.3
// Prints medians and ratios; asserts nothing.
//
//   velmora_maintenance_bench [FOLDER] [ROUNDS] [FILES]
// FOLDER defaults to $VELMORA_BENCH_DIR, else /dev/shm (memory-backed, so the figures
// measure the walking code rather than a disk's queue), else the temporary folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "maintenance/maintenance.h"
#include "bench_figures.h"
#include "app/maintenance_ops.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "platform/program_search.h"
#include "app/profile_ops.h"
#include "store/import_copy.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::median;
using bench::ms_since;

fs::path tool(const char* name) {
  auto found = platform::find_on_path(name);
  if (!found) {
    std::fprintf(stderr, "maintenance bench: %s not found on PATH\n", name);
    std::exit(2);
  }
  return *found;
}

// Runs a peer program and returns its wall time; stops the bench if it fails.
double time_tool(const fs::path& program, const std::vector<std::string>& args, std::string* out = nullptr) {
  auto t0 = Clock::now();
  auto r = platform::run_capture(program, args);
  double ms = ms_since(t0);
  if (!r || r->exit_code != 0) {
    std::fprintf(stderr, "maintenance bench: %s failed (%s)\n", program.c_str(),
                 r ? ("exit " + std::to_string(r->exit_code)).c_str() : r.error().message().c_str());
    std::exit(2);
  }
  if (out) *out = r->out;
  return ms;
}

// Pending writes of an earlier round must not be flushed inside a timed one.
void settle() { (void)platform::run_capture(tool("sync"), {}); }

// `files` files spread over the given top-level folders, 100 per leaf folder, sizes
// 0..2047 bytes from a fixed seed (real content, so that copies copy something).
void generate(const fs::path& root, const std::vector<std::string>& tops, int files) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(0, 2047);
  const std::string bytes(2048, 'x');
  const int per_top = files / static_cast<int>(tops.size());
  int written = 0;
  for (std::size_t t = 0; t < tops.size(); ++t) {
    const int quota = t + 1 == tops.size() ? files - written : per_top;
    for (int n = 0; n < quota; ++n) {
      if (n % 100 == 0) fs::create_directories(root / tops[t] / ("d" + std::to_string(n / 1000)) / ("e" + std::to_string(n / 100)));
      const fs::path f =
          root / tops[t] / ("d" + std::to_string(n / 1000)) / ("e" + std::to_string(n / 100)) / ("f" + std::to_string(n % 100));
      std::ofstream(f, std::ios::binary).write(bytes.data(), size(rng));
    }
    written += quota;
  }
}

void report(const char* what, const char* peer, const std::vector<double>& ours, const std::vector<double>& theirs, double goal) {
  const double a = median(ours), b = median(theirs);
  std::printf("%-22s velmora median %9.1f ms | %-8s median %9.1f ms | ratio %.2f (goal <= %.1f) %s\n", what, a, peer, b, a / b, goal,
              a / b <= goal ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base;
  if (argc > 1) {
    base = argv[1];
  } else if (auto env = platform::env_var("VELMORA_BENCH_DIR")) {
    base = *env;
  } else {
    std::error_code ec;
    base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int files = argc > 3 ? std::max(100, std::atoi(argv[3])) : 100000;
  const fs::path root = base / ("velmora-maint-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(root);
  const fs::path du = tool("du"), rm = tool("rm"), cp = tool("cp");

  std::printf("maintenance bench: %d files per tree, %d rounds, under %s\n", files, rounds, root.c_str());
  // A data directory as the desktop applications leave it: half caches, half data.
  const fs::path mixed = root / "mixed";
  generate(mixed, {"Cache", "Code Cache", "GPUCache", "Local Storage", "IndexedDB", "Service Worker"}, files);
  // Everything purgeable, for the purge; nothing skipped, for the import.
  const fs::path cachey = root / "cachey";
  generate(cachey, {"Cache", "Code Cache", "GPUCache", "blob_storage"}, files);
  const fs::path plain = root / "plain";
  generate(plain, {"Local Storage", "IndexedDB", "Service Worker", "Session Storage"}, files);

  // ---- data size ------------------------------------------------------------------
  {
    std::vector<double> ours, theirs;
    DataSize size;
    std::string du_out;
    settle();
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      size = measure_data_dir(mixed).value();
      ours.push_back(ms_since(t0));
      theirs.push_back(time_tool(du, {"-sb", mixed.string()}, &du_out));
    }
    std::printf("data size: total %s (%llu bytes), purgeable %s; du -sb (which adds folder sizes): %s", format_size(size.total).c_str(),
                static_cast<unsigned long long>(size.total), format_size(size.purgeable).c_str(), du_out.c_str());
    report("profile data size", "du -sb", ours, theirs, 1.2);
  }

  // ---- purge ----------------------------------------------------------------------
  {
    std::vector<double> ours, theirs;
    std::uint64_t freed = 0;
    const fs::path work = root / "work";
    for (int r = 0; r < rounds; ++r) {
      time_tool(cp, {"-a", cachey.string(), work.string()});
      settle();
      auto t0 = Clock::now();
      freed = purge_caches(work).value();
      ours.push_back(ms_since(t0));
      fs::remove_all(work);

      time_tool(cp, {"-a", cachey.string(), work.string()});
      settle();
      theirs.push_back(time_tool(rm, {"-rf", work.string()}));
    }
    std::printf("purge: freed %s (%llu bytes)\n", format_size(freed).c_str(), static_cast<unsigned long long>(freed));
    report("cache purge", "rm -rf", ours, theirs, 1.2);
  }

  // ---- default-data import --------------------------------------------------------
  {
    std::vector<double> ours, theirs;
    const fs::path target = root / "imported";
    for (int r = 0; r < rounds; ++r) {
      settle();
      auto t0 = Clock::now();
      if (auto st = copy_default_data(plain, target); !st) {
        std::fprintf(stderr, "maintenance bench: import failed: %s\n", st.error().message().c_str());
        return 2;
      }
      ours.push_back(ms_since(t0));
      const std::uint64_t copied = tree_size(target).value();
      fs::remove_all(target);

      settle();
      theirs.push_back(time_tool(cp, {"-a", plain.string(), target.string()}));
      fs::remove_all(target);
      if (r == 0) std::printf("import: copied %s\n", format_size(copied).c_str());
    }
    report("default-data import", "cp -a", ours, theirs, 1.3);
  }

  fs::remove_all(root);
  return 0;
}
