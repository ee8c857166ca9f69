/*
 * Checks, repairs, trims and lowercases UTF-8 text without using the locale. Validation, lossy
 * decoding and trimming share valid_sequence, which examines one sequence at a time and tells the
 * caller how far to advance. The trimming functions return views into the caller's buffer, which
 * must outlive them.
 */
#include "lib/text.h"

#include <cstdint>

namespace velmora {
namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is invalid; `bad`
// receives how many bytes form the maximal invalid subpart in that case.
std::size_t valid_sequence(std::string_view s, std::size_t& bad, char32_t* out = nullptr) {
  // Reads the first byte unchecked, so s must not be empty; the callers' loop conditions ensure
  // that.
  const auto b0 = static_cast<unsigned char>(s[0]);
  bad = 1;
  if (b0 < 0x80) {
    if (out) *out = b0;
    return 1;
  }
  std::size_t need = 0;
  // Bounds for the second byte only. Raising lo after E0 or F0 rejects overlong forms, and
  // lowering hi after F4 stops at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    // Counts the bytes accepted so far. For E2 82 41 it ends at 2, so lossy_utf8 writes one U+FFFD
    // and then reads 41 as "A".
    bad = i + 1;
  }
  if (out) *out = cp;
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    const std::size_t n = valid_sequence(bytes.substr(i), bad);
    if (n == 0) return false;
    i += n;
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
    std::size_t bad = 0;
    const std::size_t n = valid_sequence(bytes.substr(i), bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // bad is at least 1, so the loop always moves forward.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad = 0;
    char32_t cp = 0;
    const std::size_t n = valid_sequence(text.substr(i), bad, &cp);
    // An invalid byte ends the trim and is kept.
    if (n == 0 || !is_unicode_space(cp)) break;
    i += n;
  }
  return text.substr(i);
}

std::string_view trim_unicode(std::string_view text) {
  text = trim_unicode_start(text);
  // Walk forward remembering the end of the last non-space character.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad = 0;
    char32_t cp = 0;
    const std::size_t n = valid_sequence(text.substr(i), bad, &cp);
    // Invalid bytes count as text, so trailing ones are not trimmed away.
    if (n == 0) {
      i += bad;
      end = i;
      continue;
    }
    i += n;
    // For "a b " end goes 1, 1, 3, 3, which keeps the inner space and drops the last.
    if (!is_unicode_space(cp)) end = i;
  }
  return text.substr(0, end);
}

// Bytes outside A to Z pass through, so multi-byte UTF-8 sequences stay intact.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace velmora
