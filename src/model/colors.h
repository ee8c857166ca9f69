/*
 * Declares the profile colours and their conversions to and from text.
 */
#pragma once
// The profile colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The values index both name tables, so their order must match this one.
enum class ProfileColor : std::uint8_t { Orange, Blue, Green, Purple, Gray };
[[nodiscard]] std::optional<ProfileColor> parse_color(std::string_view text);
[[nodiscard]] std::string color_unknown_variant(std::string_view text);
[[nodiscard]] std::string_view wire_name(ProfileColor c);
[[nodiscard]] std::string_view capitalised_name(ProfileColor c);  // "Orange", ...

}  // namespace velmora
