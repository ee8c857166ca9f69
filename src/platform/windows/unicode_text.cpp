/*
 * Everything here rests on decode_at, which reads one code point or one ill-formed piece of a
 * UTF-8 view and reports how many bytes it used. The public functions walk their input by adding
 * that size to an index, which stays in bounds and always moves because the size is at least 1.
 * They differ in what they do with a bad piece: replace it, reject the text, or treat it as an
 * ordinary non-space character. trim_unicode and split_lines return views into the caller's
 * buffer, so that buffer must outlive the result.
 */
#include "platform/windows/unicode_text.h"

#include <cstdint>

namespace velmora::win {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  // A well-formed EF BF BD also decodes to this value, so callers must test valid, not cp, to
  // detect bad input.
  char32_t cp;       // kReplacement when !valid
  std::size_t size;  // bytes consumed (the maximal ill-formed subpart when !valid)
  bool valid;
};

// Decodes one code point at `i` following the Unicode table of well-formed sequences.
Decoded decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp = 0;
  // C0 and C1 are left out because they could only spell code points below 0x80, which must take
  // one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // A lower second byte would be an overlong form of a code point below 0x800.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) return {kReplacement, k, false};
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it gets decoded afresh: E2 82 41 yields one bad piece
    // of size 2, then a plain "A".
    if (b < min || b > max) return {kReplacement, k, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, k, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Unicode White_Space, the same set the rest of the back-end trims.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void append_utf16le_unit(std::string& out, std::uint16_t u) {
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode_at(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.size));
    } else {
      append_utf8(out, kReplacement);
    }
    i += d.size;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode_at(bytes, i);
    if (!d.valid) return false;
    i += d.size;
  }
  return true;
}

std::string_view trim_unicode(std::string_view text) {
  // begin equal to text.size() means no visible character has been found yet; text that is all
  // white space keeps it and gives an empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_at(text, i);
    if (!is_white_space(d.cp)) {
      if (begin == text.size()) begin = i;
      end = i + d.size;
    }
    i += d.size;
  }
  if (begin == text.size()) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string utf16le_bytes(std::string_view utf8) {
  std::string out;
  // Two output bytes per input byte is the upper bound, reached by ASCII; a four-byte sequence
  // becomes a surrogate pair of four bytes.
  out.reserve(utf8.size() * 2);
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = decode_at(utf8, i);
    if (d.cp < 0x10000) {
      append_utf16le_unit(out, static_cast<std::uint16_t>(d.cp));
    } else {
      // For U+1F600, v is 0xF600, giving the units D83D and DE00, written as bytes 3D D8 00 DE.
      const char32_t v = d.cp - 0x10000;
      append_utf16le_unit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      append_utf16le_unit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    }
    i += d.size;
  }
  return out;
}

}  // namespace velmora::win
