#include "platform/stop_points.h"

#include <cstdlib>
#include <string>

namespace velmora::platform {

void stop_point([[maybe_unused]] std::string_view name) {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  // _Exit runs no destructors and flushes nothing: on disk it leaves what kill -9 leaves.
  if (const char* at = std::getenv("VELMORA_TEST_STOP_AT"); at != nullptr && name == at) std::_Exit(137);
#endif
}

}  // namespace velmora::platform
