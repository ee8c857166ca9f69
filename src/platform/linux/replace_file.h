#pragma once
// Replacing a file Velmora writes outside its own folders (wrappers, per-profile
// commands, the autostart entry), where another program or a planted link may sit.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace velmora::platform::linux_files {

namespace fs = std::filesystem;

// Writes `bytes` with exactly `mode` to a new temporary sibling of a name no one can
// foresee, created exclusively and never through a link, flushes it, then renames it over `path`
// (a link at `path` is replaced, not followed). Returns the errno of the failing step,
// 0 on success; a failure leaves `path` as it was.
[[nodiscard]] int replace_file(const fs::path& path, std::string_view bytes, mode_t mode);

}  // namespace velmora::platform::linux_files
