#pragma once
// Standard Base64 (RFC 4648 section 4: "+/" alphabet, "=" padding, no line breaks).
#include <string>
#include <string_view>

namespace velmora::win {

[[nodiscard]] std::string base64_encode(std::string_view bytes);

}  // namespace velmora::win
