#include "base/json.h"

#include <string>
#include <utility>

namespace velmora {

std::optional<std::size_t> json_too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character, whatever it is, cannot end the string
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kJsonDepthLimit) return i + 1;
        break;
      case ']':
      case '}':
        // A stray closer is the parser's to report; it must not buy extra depth here.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<json::parse_error> json_depth_error(std::string_view text) {
  if (const auto at = json_too_deep_at(text))
    return json::parse_error::create(101, *at, "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels",
                                     static_cast<const json*>(nullptr));
  return std::nullopt;
}

json parse_json(std::string_view text) {
  if (auto error = json_depth_error(text)) throw std::move(*error);
  return json::parse(text);
}

json parse_json_or_discarded(std::string_view text) {
  if (json_too_deep_at(text)) return json(json::value_t::discarded);
  return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace velmora
