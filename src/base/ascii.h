#pragma once
// ASCII-only text helpers: case folding where only ASCII letters fold (names, cache
// folders, signatures), hex digits and line splitting of tool output.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

[[nodiscard]] constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
[[nodiscard]] std::string ascii_lower(std::string_view text);
// Equal when only ASCII letters differ in case.
[[nodiscard]] bool ascii_iequal(std::string_view a, std::string_view b);
// 0-15, or -1 when `c` is not a hex digit.
[[nodiscard]] constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Lines split at "\n", each without a trailing "\r"; a final "\n" ends the last line
// rather than starting an empty one, so "" has no lines and "\n" has one empty line.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace velmora
