#pragma once
// Which texts may be handed to the desktop as a web address.
#include <string_view>

namespace velmora::platform {

// An http or https address (scheme in any case, "//" and a host part) without blanks or
// control characters; everything else is refused before any program sees it.
[[nodiscard]] bool is_web_address(std::string_view url);

}  // namespace velmora::platform
