#pragma once
// UTC timestamps with nanosecond resolution and their RFC 3339 text.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;
[[nodiscard]] Timestamp now_utc();
// RFC 3339, "Z" suffix, fraction of 0/3/6/9 digits by the sub-second value.
[[nodiscard]] std::string format_rfc3339(Timestamp t);
// Any RFC 3339 text (offsets converted to UTC); nullopt when malformed.
[[nodiscard]] std::optional<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace velmora
