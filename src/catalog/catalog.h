#pragma once
// What the page is told about the four supported applications on this platform.
#include "base/json_fwd.h"
#include "model/storage.h"

namespace velmora {

[[nodiscard]] json platform_support_json();
[[nodiscard]] json app_descriptors_json(const ProfileStore& store);  // four, in kind order

}  // namespace velmora
