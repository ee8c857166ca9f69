/*
 * Converts profile colours to and from text through two tables indexed by the enumerator's value.
 */
#include "model/colors.h"

#include <array>

#include "model/json_reader.h"

namespace velmora {
namespace {
// Same order as ProfileColor, because parse_color casts the matching index: "green" at index 2
// becomes ProfileColor::Green.
constexpr std::array<std::string_view, 5> kColorWire{"orange", "blue", "green", "purple", "gray"};
constexpr std::array<std::string_view, 5> kColorCapitalised{"Orange", "Blue", "Green", "Purple", "Gray"};
}  // namespace

std::optional<ProfileColor> parse_color(std::string_view text) {
  // Exact match, so "Orange" is not accepted.
  for (std::size_t i = 0; i < kColorWire.size(); ++i)
    if (text == kColorWire[i]) return static_cast<ProfileColor>(i);
  return std::nullopt;
}

std::string color_unknown_variant(std::string_view text) { return unknown_variant(text, kColorWire); }
std::string_view wire_name(ProfileColor c) { return kColorWire[static_cast<std::size_t>(c)]; }
std::string_view capitalised_name(ProfileColor c) { return kColorCapitalised[static_cast<std::size_t>(c)]; }

}  // namespace velmora
