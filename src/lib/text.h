#pragma once
// Small text helpers shared by the logic and the platform layer: UTF-8 validity, lossy
// decoding and Unicode-aware trimming.
#include <string>
#include <string_view>

namespace velmora {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
// Invalid sequences become U+FFFD (one per maximal invalid subpart, as most decoders do).
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);
// Unicode White_Space code points (the set used by most languages' trim).
[[nodiscard]] bool is_unicode_space(char32_t c);
[[nodiscard]] std::string_view trim_unicode(std::string_view text);
[[nodiscard]] std::string_view trim_unicode_start(std::string_view text);
[[nodiscard]] std::string ascii_lower(std::string_view text);

}  // namespace velmora
