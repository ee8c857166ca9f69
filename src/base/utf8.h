#pragma once
// The one UTF-8 codec of the back-end: validation, lossy decoding (invalid sequences become
// U+FFFD, one per maximal ill-formed subpart), encoding, UTF-16 in both directions and
// Unicode-aware trimming. Paths, command lines, tool output and names all pass through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct CodePoint {
  char32_t value;    // kReplacementChar when !valid
  std::size_t size;  // bytes consumed (the maximal ill-formed subpart when !valid)
  bool valid;
};
// Decodes the sequence at `i` (< s.size()) by the Unicode table of well-formed sequences.
[[nodiscard]] CodePoint decode_utf8_at(std::string_view s, std::size_t i);
void append_utf8(std::string& out, char32_t cp);
[[nodiscard]] std::string encode_utf8(char32_t cp);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);
// Text as a terminal may show it: lossy UTF-8, with each control character a visible escape
// (C0 and DEL as "\x1b", U+0080..U+009F as "\u{9b}"), so no name or path from a file can
// move the cursor, retitle the window or end a line that a prompt shows.
[[nodiscard]] std::string terminal_text(std::string_view bytes);

// UTF-16 (Windows paths and wide strings) to UTF-8; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string lossy_utf16(std::u16string_view units);
[[nodiscard]] std::string lossy_utf16(std::wstring_view units);  // 16-bit wchar_t (Windows)
// UTF-8 to UTF-16 units; invalid input is first replaced by U+FFFD.
[[nodiscard]] std::u16string to_utf16(std::string_view utf8);
// The same as little-endian bytes (what PowerShell's -EncodedCommand takes).
[[nodiscard]] std::string utf16le_bytes(std::string_view utf8);

// Unicode White_Space code points (the set used by most languages' trim).
[[nodiscard]] bool is_unicode_space(char32_t c);
[[nodiscard]] std::string_view trim_unicode(std::string_view text);
[[nodiscard]] std::string_view trim_unicode_start(std::string_view text);

}  // namespace velmora
