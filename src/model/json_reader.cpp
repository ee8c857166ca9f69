#include "model/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/utf8.h"

namespace velmora {
namespace {

// Characters the reader prints as \u{..} escapes: controls and invisible format marks.
bool escaped_in_debug(char32_t c, bool first) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
    return true;
  // A combining mark cannot be shown on its own at the start.
  return first && c >= 0x300 && c <= 0x36F;
}

}  // namespace

std::string debug_quoted(std::string_view raw) {
  // Repaired first, so the decoding loop below meets only valid sequences.
  const std::string s = lossy_utf8(raw);
  std::string out = "\"";
  bool first = true;
  for (std::size_t i = 0; i < s.size();) {
    const CodePoint cp = decode_utf8_at(s, i);
    const char32_t c = cp.value;
    switch (c) {
      case U'\0':
        out += "\\0";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'"':
        out += "\\\"";
        break;
      default:
        if (escaped_in_debug(c, first)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(s, i, cp.size);
        }
    }
    i += cp.size;
    first = false;
  }
  out += '"';
  return out;
}

std::string float_text(double d) {
  // Zero is handled apart; signbit is needed because -0.0 compares equal to 0.
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double.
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
  // 1.5 arrives as "1.5e+00": digits "15" and exponent 0, so kk is 1 and k is -1. A k of zero or
  // more means a whole number with k zeros after its digits.
  const int kk = exp10 + 1;  // position of the decimal point relative to the digits
  const int k = kk - length;
  std::string out = sign;
  if (k >= 0 && kk <= 16) {
    // 100 has digits "1", kk 3 and k 2, giving "100.0"; 1e16 has kk 17 and is left to the exponent
    // forms.
    out += digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.001 has digits "1" and kk -2, so two zeros go in after the point.
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    // 1.5e-7 has kk -6, too small for the plain forms, so the point goes after the first digit.
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

std::string describe_unexpected(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The library parses non-negative integers as unsigned, so values above the int64 range keep
    // their digits here; negative ones take the next case.
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case json::value_t::string:
      return "string " + debug_quoted(v.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string json_invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

std::string json_invalid_value(std::string_view text, std::string_view expected) {
  return "invalid value: string " + debug_quoted(text) + ", expected " + std::string(expected);
}

std::string json_missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string unknown_variant(std::string_view text, std::span<const std::string_view> expected) {
  // Unlike in debug_quoted, the text gets no escapes, only the UTF-8 repair.
  std::string out = "unknown variant `" + lossy_utf8(text) + "`, expected one of ";
  bool first = true;
  for (auto e : expected) {
    if (!first) out += ", ";
    first = false;
    out += '`';
    out += e;
    out += '`';
  }
  return out;
}

std::string json_error_text(const std::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    // The tag ends at the first "] "; without one the text stays whole.
    auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return lossy_utf8(text);
}

Result<std::string> string_from_json(const json& v) {
  if (!v.is_string()) return fail(AppError::serialization(json_invalid_type(v, "a string")));
  return v.get<std::string>();
}

Result<bool> bool_from_json(const json& v) {
  if (!v.is_boolean()) return fail(AppError::serialization(json_invalid_type(v, "a boolean")));
  return v.get<bool>();
}

}  // namespace velmora
