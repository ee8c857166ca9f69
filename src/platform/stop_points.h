#pragma once
// Named points inside multi-step changes (a wipe, an import) where a test-hooks build can
// end the process abruptly, so the durability tests interrupt the work exactly there rather
// than by timing luck; and named system calls that such a build can make fail.
#include <string_view>

namespace velmora::platform {

// In a test-hooks build: ends the process at once, as kill -9 would, when the environment
// variable VELMORA_TEST_STOP_AT equals `name`. Elsewhere: nothing.
void stop_point(std::string_view name);

// In a test-hooks build: the error number that the call named `name` is to fail with, when
// VELMORA_TEST_FAIL_AT is "<name>" (EIO) or "<name>:<errno>"; 0 otherwise, and always 0
// elsewhere.
[[nodiscard]] int injected_failure(std::string_view name);

}  // namespace velmora::platform
