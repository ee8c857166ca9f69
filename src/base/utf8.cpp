/*
 * Converts text between UTF-8, code points and UTF-16, and builds trimming and terminal escaping
 * on the same decoder. The UTF-8 readers step along by the size decode_utf8_at returns, which is
 * at least 1 even for bad bytes, so their loops end on any input. The functions share no state.
 * The trimming ones return views into the caller's text, which must outlive them.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstdio>

namespace velmora {

CodePoint decode_utf8_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp = 0;
  // C0 and C1 are left out because they could only spell values below 0x80, which one byte already
  // covers.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // E0 with a smaller second byte would spell a value below 0x800, an overlong form; the F0
    // bound does the same for 0x10000.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {kReplacementChar, 1, false};
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) return {kReplacementChar, k, false};
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    // The byte that breaks the sequence is not counted, so the caller decodes it afresh: E2 41
    // gives size 1, then 41 is read as "A".
    if (b < min || b > max) return {kReplacementChar, k, false};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, k, true};
}

// Picks the shortest form by range but does not refuse surrogates or values above 0x10FFFF, so
// callers must pass a valid code point.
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

std::string encode_utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const CodePoint d = decode_utf8_at(bytes, i);
    if (!d.valid) return false;
    i += d.size;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // Fast path for ASCII runs: command lines and paths are mostly ASCII.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const CodePoint d = decode_utf8_at(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.size));
    } else {
      append_utf8(out, kReplacementChar);
    }
    i += d.size;
  }
  return out;
}

namespace {

template <class Char>
std::string lossy_utf16_units(std::basic_string_view<Char> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = static_cast<char32_t>(units[i]) & 0xFFFF;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      const char32_t lo = static_cast<char32_t>(units[i + 1]) & 0xFFFF;
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // A high surrogate with no low one after it is replaced alone; the next unit gets its own
    // turn.
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacementChar : u);
  }
  return out;
}

}  // namespace

std::string lossy_utf16(std::u16string_view units) { return lossy_utf16_units(units); }
std::string lossy_utf16(std::wstring_view units) { return lossy_utf16_units(units); }

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const CodePoint d = decode_utf8_at(utf8, i);
    // An invalid sequence arrives as U+FFFD, so it takes this one-unit branch.
    if (d.value < 0x10000) {
      out.push_back(static_cast<char16_t>(d.value));
    } else {
      // 0x1F600 leaves 0xF600, which splits into 0x3D and 0x200: D83D DE00.
      const char32_t v = d.value - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    i += d.size;
  }
  return out;
}

std::string utf16le_bytes(std::string_view utf8) {
  std::string out;
  const std::u16string units = to_utf16(utf8);
  out.reserve(units.size() * 2);
  for (const char16_t u : units) {
    // Shifting makes the byte order the same on every host.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const CodePoint d = decode_utf8_at(text, i);
    if (!d.valid || !is_unicode_space(d.value)) break;
    i += d.size;
  }
  return text.substr(i);
}

std::string_view trim_unicode(std::string_view text) {
  text = trim_unicode_start(text);
  // Walk forward remembering the end of the last character that is not a space.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint d = decode_utf8_at(text, i);
    i += d.size;
    // For "a b " end becomes 1, stays there at the inner space, then becomes 3 and stays; an
    // invalid byte counts as text and is kept.
    if (!d.valid || !is_unicode_space(d.value)) end = i;
  }
  return text.substr(0, end);
}

std::string terminal_text(std::string_view bytes) {
  const std::string s = lossy_utf8(bytes);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Tests decoded values, not bytes, since 80 to 9F also occur as continuation bytes of ordinary
    // characters.
    const CodePoint cp = decode_utf8_at(s, i);
    char buf[16];
    if (cp.value < 0x20 || cp.value == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp.value));
      out += buf;
    } else if (cp.value >= 0x80 && cp.value <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp.value));
      out += buf;
    } else {
      out.append(s, i, cp.size);
    }
    i += cp.size;
  }
  return out;
}

}  // namespace velmora
