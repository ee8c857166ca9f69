#pragma once
// Closing to other users what an earlier version left open to them.
#include <filesystem>

namespace velmora::platform {

namespace fs = std::filesystem;

// Removes group and other access from the folder or regular file at `p` when this user
// owns it. A link (never followed), another user's file or a missing path is left alone,
// and so is anything that cannot be changed: the caller goes on either way. True when
// the mode was changed.
bool restrict_to_owner(const fs::path& p);

}  // namespace velmora::platform
