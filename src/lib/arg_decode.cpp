/*
 * Turns JSON arguments into typed values, or into an error text that says what was wrong. Each
 * decoder checks the JSON type first, and invalid_type words a mismatch through
 * describe_unexpected. The composite decoders build on the simple ones and stop at the first
 * error, passing its text up unchanged. The wording and the order of checks decide which message a
 * caller sees, so changing either changes the output. No state is kept between calls.
 */
#include "lib/arg_decode.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::decode {
namespace {

// Decodes one code point of valid UTF-8 (JSON strings are validated by the parser).
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The lead byte alone gives the length. This is enough only because the input is valid; a stray
  // continuation byte would be taken for a two-byte lead.
  int n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(n);
  return cp;
}

// Characters the reader prints as \u{..} escapes: controls and invisible format marks.
bool escaped_in_debug(char32_t c, bool first) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
    return true;
  // A combining mark cannot be shown on its own at the start.
  return first && c >= 0x300 && c <= 0x36F;
}

// Lets uuid_problem show the whole offending character instead of its first byte.
std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The reader's rule for enumerations: a string names the variant; a map with a single key
// names it too, with null as the (unit) content.
template <class T>
Decoded<T> enumeration(const json& v, std::optional<T> (*parse)(std::string_view), std::string (*unknown)(std::string_view)) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // The parser's empty result means an unknown name, and the callback of the same enumeration
    // words that error.
    if (auto parsed = parse(s)) return *parsed;
    return std::unexpected(unknown(s));
  }
  if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto entry = v.begin();
    const std::string& key = entry.key();
    auto parsed = parse(key);
    // The name is checked before the content, so for a map with an unknown key and a non-null
    // value the unknown name is reported.
    if (!parsed) return std::unexpected(unknown(key));
    if (!entry.value().is_null()) return std::unexpected(invalid_type(entry.value(), "unit"));
    return *parsed;
  }
  return std::unexpected(invalid_type(v, "string or map"));
}

// The store reports reader failures as "serialization error: <reason>"; argument
// decoding wants the bare reason.
std::string reason_of(const AppError& e) {
  std::string m = e.message();
  constexpr std::string_view prefix = "serialization error: ";
  // Both the kind and the prefix must match; other messages pass through whole.
  if (e.kind() == AppError::Kind::Serialization && std::string_view(m).starts_with(prefix)) m.erase(0, prefix.size());
  return m;
}

}  // namespace

// Accepts 32 bare hex digits, the 36-character hyphenated form, and that form inside braces or
// after "urn:uuid:". Hex digits may be in either case, but the prefix must be lower case.
std::optional<Uuid> parse_uuid_forms(std::string_view text) {
  std::string_view body = text;
  // 38 is 36 plus two braces, and 45 is 36 plus the nine characters of the prefix. Other lengths
  // keep the wrapper in the body and fail the size tests below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    body = text.substr(1, 36);
  else if (text.size() == 45 && text.starts_with("urn:uuid:"))
    body = text.substr(9);
  std::string hex;
  if (body.size() == 36) {
    for (std::size_t i = 0; i < 36; ++i) {
      const bool hyphen_slot = i == 8 || i == 13 || i == 18 || i == 23;
      // Rejects both a missing hyphen at a group boundary and a hyphen anywhere else.
      if (hyphen_slot != (body[i] == '-')) return std::nullopt;
      if (!hyphen_slot) hex.push_back(body[i]);
    }
  } else if (body.size() == 32 && body.data() == text.data()) {
    hex = body;
  } else {
    return std::nullopt;
  }
  Uuid id;
  for (std::size_t i = 0; i < 16; ++i) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Both forms leave exactly 32 characters in hex, so the indexes stay in range. Characters that
    // are not hex digits are caught only here.
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The digits "a7" give 10 * 16 + 7 = 167.
    id.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return id;
}

// Quotes text for an error message. Common controls, the backslash and the quote get short
// escapes, other invisible characters a hex escape, and the rest is copied byte for byte. The
// input must be valid UTF-8.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  bool first = true;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t c = next_code_point(s, i);
    switch (c) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      default:
        if (escaped_in_debug(c, first)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(s.substr(start, i - start));
        }
    }
    // Cleared after an escaped character as well, so a combining mark is escaped only at the very
    // start of the text.
    first = false;
  }
  out += '"';
  return out;
}

// Prints the shortest digits that read back as the same double, always marked as floating point by
// a decimal point or an exponent. The value must be finite, since the text of an infinity or NaN
// has no exponent to parse.
std::string float_text(double d) {
  // Zero is handled apart, and signbit is needed because -0.0 compares equal to 0.
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  char buf[64];
  // With no precision given, to_chars writes the shortest form that round-trips, for example
  // 1.5e+03 for 1500.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string sign;
  if (sci.front() == '-') {
    sign = "-";
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  const int exp10 = std::stoi(std::string(sci.substr(e + 1)));
  const int length = static_cast<int>(digits.size());
  // For 1500 the digits are "15" and the exponent is 3, so kk is 4 and k, the number of zeros to
  // append, is 2.
  const int kk = exp10 + 1;  // position of the decimal point relative to the digits
  const int k = kk - length;
  std::string out = sign;
  if (k >= 0 && kk <= 16) {
    // All digits lie before the point: 1500 becomes "15" + "00" + ".0".
    out += digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: 1.5 has kk 1 and splits into "1" and "5".
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // For 0.00015 the digits are "15" and kk is -3, so three zeros follow "0.".
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (length == 1) {
    // A single digit takes no point: 1e16 has kk 17, past the limit of 16, and prints as "1e16".
    // On the small side 0.000001 has kk -5 and prints as "1e-6".
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

// Names the value that was found. Scalars are shown with their content, while arrays and objects
// are named by type alone, which keeps the message short however large they are.
std::string describe_unexpected(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The JSON parser stores non-negative integers as unsigned, so they are read as 64-bit
    // unsigned to keep values above the signed range intact.
    case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    case json::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const json& v, std::string_view expected) {
  return "invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected);
}

// Explains why parse_uuid_forms refused a text, and is meant to be called only after that failure.
// The checks run from a bad character, through the total length or number of groups, to the length
// of single groups, and the first that applies is reported.
std::string uuid_problem(std::string_view text) {
  std::string_view body = text;
  std::size_t offset = 0;
  // Stays true only without a wrapper. A wrapped text without hyphens is therefore reported as one
  // group instead of five, not as a wrong length.
  bool simple = true;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    body = text.substr(1, text.size() - 2);
    // Lets positions refer to the full text. In "{12x}" the x has index 2 in the body and is
    // reported at 2 + 1 + 1 = 4.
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
    const std::size_t index = i;
    const char32_t c = next_code_point(body, i);
    if (c >= 0x80 || (c != '-' && !is_hex(static_cast<char>(c))))
      return "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `" + encode_utf8(c) +
             "` at " + std::to_string(index + offset + 1);
    if (c == '-') {
      // Only the first four positions are kept, but counting goes on, so the group count is right
      // for a text with more hyphens.
      if (hyphens < 4) bounds[hyphens] = index;
      ++hyphens;
    }
  }
  if (hyphens == 0 && simple) return "invalid length: expected length 32 for simple format, found " + std::to_string(text.size());
  if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  // Group starts within the body, hyphens included: eight digits and a hyphen put the second group
  // at 9. Each hyphen must therefore sit one place before the next start, at 8, 13, 18 and 23.
  constexpr std::size_t starts[5] = {0, 9, 14, 19, 24};
  constexpr std::size_t expected[5] = {8, 4, 4, 4, 12};
  // Going in order keeps the subtraction from wrapping: once a hyphen is in its place, the next
  // one cannot lie before the start of its group. A first hyphen at 7 reports group 0 with 7
  // found.
  for (std::size_t g = 0; g < 4; ++g)
    if (bounds[g] != starts[g + 1] - 1)
      return "invalid group length in group " + std::to_string(g) + ": expected " + std::to_string(expected[g]) + ", found " +
             std::to_string(bounds[g] - starts[g]);
  return "invalid group length in group 4: expected 12, found " + std::to_string(text.size() - starts[4]);
}

// Nothing is converted: the number 5 is refused, not turned into "5".
Decoded<std::string> string(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected(invalid_type(v, "a string"));
}

Decoded<bool> boolean(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected(invalid_type(v, "a boolean"));
}

Decoded<Uuid> uuid(const json& v) {
  // A value of the wrong type gets the type message; a string that is no UUID gets the detailed
  // one further down.
  if (!v.is_string()) return std::unexpected(invalid_type(v, kUuidExpected));
  const auto& s = v.get_ref<const std::string&>();
  if (auto id = parse_uuid_forms(s)) return *id;
  return std::unexpected("UUID parsing failed: " + uuid_problem(s));
}

// One bad item fails the whole list with that item's own message, which does not give its index.
// An empty array gives an empty list.
Decoded<std::vector<Uuid>> uuid_list(const json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<Uuid> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto id = uuid(item);
    if (!id) return std::unexpected(id.error());
    out.push_back(*id);
  }
  return out;
}

// The two callbacks must belong to the same enumeration, one to parse the name and one to word the
// error for an unknown name.
Decoded<AppKind> app_kind(const json& v) { return enumeration<AppKind>(v, &parse_app_kind, &app_kind_unknown_variant); }

Decoded<ProfileColor> color(const json& v) { return enumeration<ProfileColor>(v, &parse_color, &color_unknown_variant); }

// A member of the wrong type is reported before a missing one. With a numeric "color" and no
// "appKind", the error is about the color. Keys not read here are ignored.
Decoded<CreateProfileArgs> create_profile_args(const json& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct CreateProfileArgs"));
  CreateProfileArgs out;
  // Members are read in the key order of the reader's map (sorted), and the missing ones
  // are reported afterwards in declaration order.
  bool have_kind = false, have_name = false, have_color = false;
  if (auto it = v.find("appKind"); it != v.end()) {
    auto k = app_kind(*it);
    if (!k) return std::unexpected(k.error());
    out.app_kind = *k;
    have_kind = true;
  }
  if (auto it = v.find("color"); it != v.end()) {
    auto c = color(*it);
    if (!c) return std::unexpected(c.error());
    out.color = *c;
    have_color = true;
  }
  if (auto it = v.find("importDefaultData"); it != v.end()) {
    auto b = boolean(*it);
    if (!b) return std::unexpected(b.error());
    // This member is optional, so it has no flag; when absent, the field keeps the value the
    // struct starts with.
    out.import_default_data = *b;
  }
  if (auto it = v.find("name"); it != v.end()) {
    auto n = string(*it);
    if (!n) return std::unexpected(n.error());
    out.name = std::move(*n);
    have_name = true;
  }
  // These tests come after all reads, and their order decides which of several missing fields is
  // named.
  if (!have_kind) return std::unexpected(std::string("missing field `appKind`"));
  if (!have_name) return std::unexpected(std::string("missing field `name`"));
  if (!have_color) return std::unexpected(std::string("missing field `color`"));
  return out;
}

Decoded<Preferences> preferences(const json& v) {
  // The type is checked here so that a non-object gets the same wording as in the other decoders;
  // the members are left to preferences_from_json.
  if (!v.is_object()) return std::unexpected(invalid_type(v, "struct Preferences"));
  auto p = preferences_from_json(v);
  if (!p) return std::unexpected(reason_of(p.error()));
  return *p;
}

// Words the case of a key that is absent, while invalid_args words a value that was refused.
std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// The reason goes in unchanged, so an error from a decoder above fits as it is, for example
// "invalid type: null, expected a string".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace velmora::decode
