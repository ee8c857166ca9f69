#pragma once
// Named points inside multi-step changes (a wipe, an import) where a test-hooks build can
// end the process abruptly, so the durability tests interrupt the work exactly there rather
// than by timing luck.
#include <string_view>

namespace velmora::platform {

// In a test-hooks build: ends the process at once, as kill -9 would, when the environment
// variable VELMORA_TEST_STOP_AT equals `name`. Elsewhere: nothing.
void stop_point(std::string_view name);

}  // namespace velmora::platform
