#include "platform/private_modes.h"

namespace velmora::platform {

// Folders under the user's profile inherit an access list that admits only the user (and
// the system): there is no mode left open by an earlier version to close.
bool restrict_to_owner(const fs::path&) { return false; }

}  // namespace velmora::platform
