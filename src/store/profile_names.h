#pragma once
// Profile names: how a typed name is cleaned, and when two clash.
#include <string>
#include <string_view>

#include "model/storage.h"

namespace velmora {

// Lossy UTF-8, Unicode trim, control characters dropped; EmptyName when nothing is left.
[[nodiscard]] Result<std::string> normalize_profile_name(std::string_view raw);
// Another profile of `kind` (other than `except`) already has the name, ASCII case folded.
[[nodiscard]] bool name_taken(const ProfileStore& store, AppKind kind, std::string_view name, const Uuid* except);

}  // namespace velmora
