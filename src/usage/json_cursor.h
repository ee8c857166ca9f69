#pragma once
// A forward-only reader over one JSON document in memory that hands out only the members
// asked for and skips the rest without building them. Session logs are mostly message text
// that the figures never need: skipping a string is one memchr per quote, so a line costs
// little more than reading it. Skipping nests by counting, never by recursion, so a deep
// document costs neither stack nor memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::usage {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : s_(text) {}

  // Enters an object: true when the next value is one ('{' consumed).
  [[nodiscard]] bool enter_object();
  // The next member's key of the object entered last (raw, escapes kept: the keys asked for
  // are plain ASCII); false at its end ('}' consumed) or on malformed input.
  [[nodiscard]] bool next_key(std::string_view& key);
  // Skips one value of any kind; false on malformed or truncated input.
  [[nodiscard]] bool skip_value();
  // Skips one value and returns the text it spans.
  [[nodiscard]] std::optional<std::string_view> value_span();
  // A string value's raw content (escapes kept); nullopt, with the value skipped, otherwise.
  [[nodiscard]] std::optional<std::string_view> string_value();
  [[nodiscard]] std::optional<double> number_value();
  [[nodiscard]] std::optional<bool> bool_value();
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  void skip_space();
  bool skip_string();  // at '"'
  bool fail() {
    failed_ = true;
    return false;
  }
  std::string_view s_;
  std::size_t i_ = 0;
  bool failed_ = false;
};

// The decoded text of a raw JSON string's content (\uXXXX included, surrogate pairs joined;
// lone surrogates become U+FFFD).
[[nodiscard]] std::string unescape_json_string(std::string_view raw);

}  // namespace velmora::usage
