#pragma once
// A fresh profile id for a fixture: the program's own generator, which only fails without the
// system's random source (the test then stops).
#include "model/uuid.h"

namespace velmora::testing {

[[nodiscard]] inline Uuid new_profile_id() { return try_new_profile_id().value(); }

}  // namespace velmora::testing
