#pragma once
// Paths as the page and the data files write them (UTF-8 text), and back.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// Path as page/file text: lossy UTF-8 (invalid sequences -> U+FFFD).
[[nodiscard]] std::string path_text(const std::filesystem::path& p);

// Where paths are UTF-16 (Windows) the text is decoded as UTF-8, never in the system's
// ANSI code page, which std::filesystem would use for a plain string; elsewhere the bytes
// stay as they are.
[[nodiscard]] std::filesystem::path text_path(std::string_view utf8);

}  // namespace velmora
