#pragma once
// The JSON reader's reasons, worded alike wherever a value is decoded: the profile list,
// the preferences file and command arguments. A value that does not read is a Serialization
// error whose detail() is the reason; the caller decides whether it stays one (files) or
// becomes an "invalid args ..." text (commands).
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"

namespace velmora {

// How the reader names a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string describe_unexpected(const json& v);
// "invalid type: integer `5`, expected a string"
[[nodiscard]] std::string json_invalid_type(const json& value, std::string_view expected);
// "invalid value: string \"abc\", expected a formatted UUID string"
[[nodiscard]] std::string json_invalid_value(std::string_view text, std::string_view expected);
// "missing field `id`"
[[nodiscard]] std::string json_missing_field(std::string_view key);
// "unknown variant `x`, expected one of `a`, `b`"
[[nodiscard]] std::string unknown_variant(std::string_view text, std::span<const std::string_view> expected);
// A parse/serialise exception's text without the library's "[json.exception...] " tag, as valid UTF-8.
[[nodiscard]] std::string json_error_text(const std::exception& e);
// A string as the reader quotes it: double quotes, escapes for quotes, backslashes,
// controls and invisible format marks ("\u{1}").
[[nodiscard]] std::string debug_quoted(std::string_view s);
// Shortest round-trip form with a decimal point or exponent ("1.0", "0.001", "1e300").
[[nodiscard]] std::string float_text(double d);

[[nodiscard]] Result<std::string> string_from_json(const json& v);
[[nodiscard]] Result<bool> bool_from_json(const json& v);

}  // namespace velmora
