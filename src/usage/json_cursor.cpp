/*
 * Reads JSON by moving one index over borrowed text, without building a tree. A caller enters an
 * object, then alternates next_key with one value call per key, because next_key expects to stand
 * at a comma, a key or the closing brace. The typed readers consume a well-formed value even when
 * its type does not match, so that loop can go on. Malformed or truncated input sets a flag that
 * stays set, and failed() is what tells it from a normal end of object. Returned views point into
 * the source text, which must outlive them; unescape_json_string decodes such a view into its own
 * string.
 */
#include "usage/json_cursor.h"

#include <charconv>
#include <cstring>

#include "base/utf8.h"

namespace velmora::usage {

void JsonCursor::skip_space() {
  while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
}

bool JsonCursor::skip_string() {
  const std::size_t open = i_++;
  for (;;) {
    // At the end of the text the search is skipped and the string counts as truncated.
    const void* q = i_ < s_.size() ? std::memchr(s_.data() + i_, '"', s_.size() - i_) : nullptr;
    if (q == nullptr) return fail();
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(q) - s_.data());
    // An odd run of backslashes before the quote escapes it.
    std::size_t back = 0;
    while (at - back > open + 1 && s_[at - back - 1] == '\\') ++back;
    i_ = at + 1;
    // In "a\\" the quote has two backslashes before it, so it closes the string; in "a\"b" it has
    // one, and the search resumes after that quote.
    if (back % 2 == 0) return true;
  }
}

bool JsonCursor::enter_object() {
  skip_space();
  // Finding another kind of value is not a failure: the flag stays clear and the value is still
  // there to skip or read.
  if (i_ >= s_.size() || s_[i_] != '{') return false;
  ++i_;
  return true;
}

bool JsonCursor::next_key(std::string_view& key) {
  skip_space();
  if (i_ < s_.size() && s_[i_] == ',') {
    ++i_;
    skip_space();
  }
  if (i_ >= s_.size()) return fail();
  if (s_[i_] == '}') {
    ++i_;
    return false;
  }
  if (s_[i_] != '"') return fail();
  const std::size_t start = i_ + 1;
  if (!skip_string()) return false;
  // i_ is one past the closing quote. For "id" at offset 0, start is 1 and i_ is 4, which gives
  // length 2.
  key = s_.substr(start, i_ - 1 - start);
  skip_space();
  if (i_ >= s_.size() || s_[i_] != ':') return fail();
  ++i_;
  return true;
}

bool JsonCursor::skip_value() {
  skip_space();
  if (i_ >= s_.size()) return fail();
  const char c = s_[i_];
  if (c == '"') return skip_string();
  if (c == '{' || c == '[') {
    std::size_t depth = 0;
    while (i_ < s_.size()) {
      const char d = s_[i_];
      // Strings are jumped as a whole, so a brace inside text never changes the depth.
      if (d == '"') {
        if (!skip_string()) return false;
        continue;
      }
      if (d == '{' || d == '[') {
        ++depth;
      } else if (d == '}' || d == ']') {
        // The loop starts on the opening character, so depth is at least 1 before a closer is met
        // and cannot wrap below zero.
        if (--depth == 0) {
          ++i_;
          return true;
        }
      }
      ++i_;
    }
    return fail();
  }
  // A number, true, false or null: up to the next delimiter.
  const std::size_t start = i_;
  while (i_ < s_.size()) {
    const char d = s_[i_];
    if (d == ',' || d == '}' || d == ']' || d == ' ' || d == '\n' || d == '\r' || d == '\t') break;
    ++i_;
  }
  // An empty run means a delimiter stands where the value belongs, as in {"a":}.
  return i_ > start || fail();
}

std::optional<std::string_view> JsonCursor::value_span() {
  skip_space();
  const std::size_t start = i_;
  if (!skip_value()) return std::nullopt;
  return s_.substr(start, i_ - start);
}

std::optional<std::string_view> JsonCursor::string_value() {
  skip_space();
  if (i_ >= s_.size() || s_[i_] != '"') {
    (void)skip_value();
    return std::nullopt;
  }
  const std::size_t start = i_ + 1;
  if (!skip_string()) return std::nullopt;
  return s_.substr(start, i_ - 1 - start);
}

std::optional<double> JsonCursor::number_value() {
  skip_space();
  const std::size_t start = i_;
  if (!skip_value()) return std::nullopt;
  double v = 0;
  const char* first = s_.data() + start;
  const char* last = s_.data() + i_;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // The number must fill the whole span: 12x stops at the x and gives nullopt, with the value
  // already skipped.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

std::optional<bool> JsonCursor::bool_value() {
  auto span = value_span();
  if (!span) return std::nullopt;
  // The span of a string includes its quotes, so "true" in quotes is not taken for a boolean.
  if (*span == "true") return true;
  if (*span == "false") return false;
  return std::nullopt;
}

namespace {

std::optional<std::uint32_t> hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + at + 4, v, 16);
  // from_chars stops at the first character that is not a hex digit, so 00g1 parses as 0 and only
  // the end pointer shows that it is too short.
  if (ec != std::errc() || ptr != s.data() + at + 4) return std::nullopt;
  return v;
}

}  // namespace

std::string unescape_json_string(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // A backslash that ends the text has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const char e = raw[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        auto cp = hex4(raw, i + 1);
        if (!cp) {
          out += "\xEF\xBF\xBD";
          break;
        }
        i += 4;
        std::uint32_t code = *cp;
        if (code >= 0xD800 && code < 0xDC00) {
          auto lo = (i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') ? hex4(raw, i + 3) : std::nullopt;
          if (lo && *lo >= 0xDC00 && *lo < 0xE000) {
            // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. i stands on the last digit of
            // the first escape, so six more steps cover the second one.
            code = 0x10000 + ((code - 0xD800) << 10) + (*lo - 0xDC00);
            i += 6;
          } else {
            // The escape that follows, if there is one, is not consumed and decodes by itself in
            // the next rounds.
            code = 0xFFFD;
          }
        } else if (code >= 0xDC00 && code < 0xE000) {
          code = 0xFFFD;
        }
        append_utf8(out, static_cast<char32_t>(code));
        break;
      }
      default:
        out += e;
        break;  // \" \\ \/
    }
  }
  return out;
}

}  // namespace velmora::usage
