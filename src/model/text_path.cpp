#include "model/text_path.h"

#include <type_traits>

#include "base/utf8.h"

namespace velmora {

namespace {

// Paths are bytes on Linux and UTF-16 on Windows; either way the text is lossy UTF-8.
// (A template, so that only the system's own branch is compiled.)
template <class Char>
std::string native_text(std::basic_string_view<Char> units) {
  if constexpr (std::is_same_v<Char, char>) {
    return lossy_utf8(units);
  } else {
    return lossy_utf16(units);
  }
}

}  // namespace

std::string path_text(const std::filesystem::path& p) {
  return native_text(std::basic_string_view<std::filesystem::path::value_type>(p.native()));
}

std::filesystem::path text_path(std::string_view utf8) {
  using Char = std::filesystem::path::value_type;
  if constexpr (std::is_same_v<Char, char>) {
    return std::filesystem::path(utf8);
  } else {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
  }
}

}  // namespace velmora
