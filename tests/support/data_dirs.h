#pragma once
// Data folders for the size, purge and login-reset tests: files of a given size, the
// example data directory, and the immutable flag for entries that cannot be removed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/programs.h"
#include "platform/program_search.h"

namespace velmora::testing {

namespace fs = std::filesystem;

inline constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;

// A file of `size` bytes; large ones are sparse so the tests stay cheap.
inline void make_file(const fs::path& p, std::uint64_t size) {
  fs::create_directories(p.parent_path());
  { std::ofstream(p, std::ios::binary) << ""; }
  fs::resize_file(p, size);
}

// The example data directory: 10 MiB of caches among 13 MiB.
inline void make_example(const fs::path& dir) {
  make_file(dir / "Cache/Cache_Data/data_0", 4 * MiB);
  make_file(dir / "Cache/Cache_Data/f_000001", 6 * MiB);
  make_file(dir / "Local Storage/leveldb/000003.log", 1536 * KiB);
  make_file(dir / "Local Storage/leveldb/cache/index", 512 * KiB);  // "cache", but not at the top
  make_file(dir / "sentry/session.json", 1 * MiB);
}

// Runs an external tool; true when it exited with 0.
inline bool run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto found = platform::find_on_path(program);
  if (!found) return false;
  auto r = platform::run_capture(*found, args);
  return r && r->exit_code == 0;
}

// Sets or clears the immutable flag (refused even to root); false when unsupported here.
inline bool set_immutable(const fs::path& p, bool on) { return run_tool("chattr", {on ? "+i" : "-i", p.string()}); }

}  // namespace velmora::testing
