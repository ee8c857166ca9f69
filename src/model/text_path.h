#pragma once
// File text (UTF-8) back to a path: the counterpart of path_text (model/profile.h).
#include <filesystem>
#include <string_view>

namespace velmora {

// Where paths are UTF-16 (Windows) the text is decoded as UTF-8, never in the system's
// ANSI code page, which std::filesystem would use for a plain string; elsewhere the bytes
// stay as they are.
[[nodiscard]] std::filesystem::path text_path(std::string_view utf8);

}  // namespace velmora
