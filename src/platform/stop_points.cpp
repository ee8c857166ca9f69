/*
 * Reads an environment variable on each call, so a test can choose where a test-hooks build exits
 * or reports an error number.
 */
#include "platform/stop_points.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace velmora::platform {

void stop_point([[maybe_unused]] std::string_view name) {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  // _Exit runs no destructors and flushes nothing: on disk it leaves what kill -9 leaves.
  if (const char* at = std::getenv("VELMORA_TEST_STOP_AT"); at != nullptr && name == at) std::_Exit(137);
#endif
}

int injected_failure([[maybe_unused]] std::string_view name) {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  const char* at = std::getenv("VELMORA_TEST_FAIL_AT");
  if (at == nullptr) return 0;
  const std::string_view asked(at);
  if (asked == name) return EIO;
  // For the name "write", "write:28" gives 28, while "write:" and "writer:28" match nothing and
  // give 0.
  if (asked.size() > name.size() + 1 && asked.starts_with(name) && asked[name.size()] == ':') {
    const int e = std::atoi(std::string(asked.substr(name.size() + 1)).c_str());
    // atoi gives 0 for "write:abc", which falls back to EIO.
    return e > 0 ? e : EIO;
  }
#endif
  return 0;
}

}  // namespace velmora::platform
