#pragma once
// Start-up timings for bench/shell_bench.sh: with VELMORA_BENCH=1, "[velmora] bench NAME US"
// on standard error, in wall-clock microseconds comparable with `date +%s%N`.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"

namespace velmora::shell {

inline bool bench_enabled() {
  static const bool on = [] {
    const char* v = std::getenv("VELMORA_BENCH");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return on;
}

inline long long wall_clock_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline void bench_mark(const char* name) {
  if (bench_enabled()) log_line(std::string("bench ") + name + " " + std::to_string(wall_clock_us()));
}

}  // namespace velmora::shell
