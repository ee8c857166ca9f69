#pragma once
// Decoding of command arguments from JSON. Each decoder yields the value or the reason
// text in the style of the JSON reader the page's bridge was built around
// ("invalid type: integer `5`, expected a string", "unknown variant `x`, expected ...",
// "UUID parsing failed: ..."); the dispatcher wraps the reason in its invalid-args text.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "store/model.h"
#include "store/preferences.h"
#include "store/profile_ops.h"

namespace velmora::decode {

template <class T>
using Decoded = std::expected<T, std::string>;

// How the reader names a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string describe_unexpected(const json& v);
[[nodiscard]] std::string invalid_type(const json& v, std::string_view expected);
// A string as the reader quotes it: double quotes, escapes for quotes, backslashes and
// control characters.
[[nodiscard]] std::string debug_quoted(std::string_view s);
// Shortest round-trip form with a decimal point or exponent ("1.0", "0.001", "1e300").
[[nodiscard]] std::string float_text(double d);
// The id forms the reader accepts: hyphenated (36), simple (32 hex digits), braced and
// "urn:uuid:"-prefixed; hex digits of either case.
[[nodiscard]] std::optional<Uuid> parse_uuid_forms(std::string_view text);
// The id parser's description of why `text` is not a UUID.
[[nodiscard]] std::string uuid_problem(std::string_view text);

[[nodiscard]] Decoded<std::string> string(const json& v);
[[nodiscard]] Decoded<bool> boolean(const json& v);
[[nodiscard]] Decoded<Uuid> uuid(const json& v);
[[nodiscard]] Decoded<std::vector<Uuid>> uuid_list(const json& v);
[[nodiscard]] Decoded<AppKind> app_kind(const json& v);
[[nodiscard]] Decoded<ProfileColor> color(const json& v);
[[nodiscard]] Decoded<CreateProfileArgs> create_profile_args(const json& v);
[[nodiscard]] Decoded<Preferences> preferences(const json& v);

// "command {cmd} missing required key {key}"
[[nodiscard]] std::string missing_key(std::string_view command, std::string_view key);
// "invalid args `{key}` for command `{cmd}`: {reason}"
[[nodiscard]] std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

}  // namespace velmora::decode
