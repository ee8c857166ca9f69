#pragma once
// UTF-8 helpers for the output of Windows tools: lossy and strict decoding, Unicode
// whitespace trimming, line splitting and UTF-16LE encoding. Pure; compiles everywhere.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::win {

// Invalid sequences become U+FFFD, one per maximal ill-formed subpart (the usual
// "substitution of maximal subparts", so a truncated sequence costs one replacement).
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Strips Unicode White_Space from both ends. `text` must be valid UTF-8.
[[nodiscard]] std::string_view trim_unicode(std::string_view text);

// Lines split at "\n", each without a trailing "\r"; a final "\n" ends the last line
// rather than starting an empty one, so "" has no lines and "\n" has one empty line.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

// The text as UTF-16 little-endian bytes (invalid UTF-8 is first replaced by U+FFFD).
[[nodiscard]] std::string utf16le_bytes(std::string_view utf8);

}  // namespace velmora::win
