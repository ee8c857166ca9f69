/*
 * Makes random ids and converts them to and from text. parse_uuid picks the form by length alone,
 * strips any wrapping and leaves the digits to parse_hex_uuid. uuid_problem is a separate walk
 * that words a refusal, so its answer means something only for text parse_uuid has refused, and
 * both must keep to the same forms. to_string writes the 36-character form, which parse_uuid reads
 * back to the same bytes.
 */
#include "model/uuid.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "platform/env.h"

namespace velmora {
namespace {

// 32 hex digits, with hyphens allowed only where the hyphenated form puts them.
std::optional<Uuid> parse_hex_uuid(std::string_view text, bool hyphenated) {
  Uuid id;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // Bytes 4, 6, 8 and 10 open a new group, so the hyphens fall at text positions 8, 13, 18 and
    // 23.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (pos >= text.size() || text[pos] != '-') return std::nullopt;
      ++pos;
    }
    if (pos + 2 > text.size()) return std::nullopt;
    const int hi = hex_value(text[pos]);
    const int lo = hex_value(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  if (pos != text.size()) return std::nullopt;
  return id;
}

Uuid uuid_v4_from(std::array<std::uint8_t, 16> bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return Uuid{bytes};
}

}  // namespace

Result<Uuid> new_profile_id() {
  std::array<std::uint8_t, 16> bytes{};
  // Fails rather than going on with the zeroed buffer, which would give every such profile the
  // same id.
  if (auto st = platform::secure_random(bytes.data(), bytes.size()); !st) return fail(st.error());
  return uuid_v4_from(bytes);
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_hex_uuid(text, false);
    case 36:
      return parse_hex_uuid(text, true);
    case 38:
      // 38 is the hyphenated 36 plus two braces; 45 below is 36 plus the nine characters of the
      // prefix.
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_hex_uuid(text.substr(1, 36), true);
    case 45:
      if (!text.starts_with("urn:uuid:")) return std::nullopt;
      return parse_hex_uuid(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

std::string uuid_problem(std::string_view text) {
  std::string_view body = text;
  std::size_t offset = 0;
  bool simple = true;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    body = text.substr(1, text.size() - 2);
    offset = 1;
    simple = false;
  } else if (text.starts_with("urn:uuid:")) {
    body = text.substr(9);
    offset = 9;
    simple = false;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size();) {
    // The byte position where this character starts, kept because `i` moves on before the message
    // is built. In "{g}" the g has index 0 and offset 1, so it is reported at 2.
    const std::size_t index = i;
    const CodePoint cp = decode_utf8_at(body, i);
    const char32_t c = cp.value;
    i += cp.size;
    // The range test comes first, so the cast to char only sees ASCII.
    if (c >= 0x80 || (c != '-' && hex_value(static_cast<char>(c)) < 0))
      return "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `" + encode_utf8(c) + "` at " +
             std::to_string(index + offset + 1);
    if (c == '-') {
      // Hyphens past the fourth are counted but not stored, as `bounds` has four slots.
      if (hyphens < 4) bounds[hyphens] = index;
      ++hyphens;
    }
  }
  if (hyphens == 0 && simple) return "invalid length: expected length 32 for simple format, found " + std::to_string(text.size());
  if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  constexpr std::size_t starts[5] = {0, 9, 14, 19, 24};
  constexpr std::size_t expected[5] = {8, 4, 4, 4, 12};
  // A first hyphen at 7 instead of 8 reports group 0 as expected 8, found 7. Earlier groups have
  // matched by then, so the subtraction cannot wrap.
  for (std::size_t g = 0; g < 4; ++g)
    if (bounds[g] != starts[g + 1] - 1)
      return "invalid group length in group " + std::to_string(g) + ": expected " + std::to_string(expected[g]) + ", found " +
             std::to_string(bounds[g] - starts[g]);
  return "invalid group length in group 4: expected 12, found " + std::to_string(text.size() - starts[4]);
}

std::string to_string(const Uuid& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[id.bytes[i] >> 4];
    out += kHex[id.bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace velmora
