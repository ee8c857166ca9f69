#pragma once
// The order of the profile list.
#include <vector>

#include "model/profile.h"

namespace velmora {

// Pure ordering rule of reorder_profiles: the given ids first (of `kind` only), the rest of
// `kind` after them, other kinds last, each in their previous order.
[[nodiscard]] std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids);

}  // namespace velmora
