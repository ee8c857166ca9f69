#include "platform/web_address.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora::platform {

bool is_web_address(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  if (url.substr(colon + 1, 2) != "//" || url.size() <= colon + 3) return false;
  // Controls and blanks are never part of an address; they only hide what is opened.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

}  // namespace velmora::platform
