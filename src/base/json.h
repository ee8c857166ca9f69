#pragma once
// Member order on the wire is part of the contract, so every JSON value is ordered.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace velmora {
using json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects any reader accepts. Velmora's files and the
// update record need a handful of levels; the library's parser, copies and comparisons
// recurse once per level, so a hostile document nested some 100,000 deep would overflow
// the stack before any check of its contents could refuse it.
inline constexpr std::size_t kJsonDepthLimit = 128;

// The byte (counted from 1, as the library's parse errors count) of the bracket that opens
// the first level deeper than kJsonDepthLimit; nothing for text within the limit. Brackets
// inside strings do not count.
[[nodiscard]] std::optional<std::size_t> json_too_deep_at(std::string_view text);

// The error parse_json throws for text nested deeper than kJsonDepthLimit; nothing for text
// within it. For readers that stream the text (json::sax_parse) instead of parsing it whole.
[[nodiscard]] std::optional<json::parse_error> json_depth_error(std::string_view text);

// json::parse with the depth bound: text nested deeper throws json::parse_error
// ("parse error at byte N: nested deeper than 128 levels") without being parsed. Every
// reader of files, command arguments, bridge messages and the update record goes through
// these two.
[[nodiscard]] json parse_json(std::string_view text);
// The same, answering a discarded value instead of throwing (json::parse(text, nullptr, false)).
[[nodiscard]] json parse_json_or_discarded(std::string_view text);

}  // namespace velmora
