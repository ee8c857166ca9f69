#pragma once
// Profile ids: 128-bit UUIDs, written lower-case and hyphenated.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};
// v4 from the OS's secure random source; an Io error when that source is unavailable.
[[nodiscard]] Result<Uuid> new_profile_id();
// The forms a UUID reader accepts: hyphenated (36), simple (32 hex digits), braced and
// "urn:uuid:"-prefixed; hex digits of either case.
[[nodiscard]] std::optional<Uuid> parse_uuid(std::string_view text);
// Why `text` is not a UUID, worded as the id parser words it.
[[nodiscard]] std::string uuid_problem(std::string_view text);
[[nodiscard]] std::string to_string(const Uuid& id);
// The reader's name for what an id must be.
inline constexpr std::string_view kUuidExpected = "a formatted UUID string";

}  // namespace velmora
