#include "model/text_path.h"

#include <type_traits>

namespace velmora {

std::filesystem::path text_path(std::string_view utf8) {
  using Char = std::filesystem::path::value_type;
  if constexpr (std::is_same_v<Char, char>) {
    return std::filesystem::path(utf8);
  } else {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
  }
}

}  // namespace velmora
