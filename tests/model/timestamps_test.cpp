// RFC 3339 timestamps: the written form and everything the reader accepts or refuses.
#include "model/timestamps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

using namespace std::chrono;

// Builds the expected instant by calendar arithmetic in UTC, independently of the parser under
// test. The nanoseconds are added on top of the whole second, so 500'000'000 means half a second.
Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
  return Timestamp{sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns}};
}

TEST(Timestamps, FractionHasZeroThreeSixOrNineDigits) {
  // The fraction uses the shortest of the four widths that loses nothing: 120'000'000 ns is .120,
  // while 123'456'700 ns needs nine digits and keeps its trailing zeros. The 1969 case lies half a
  // second before the epoch, a negative count, so the seconds must be rounded down and not towards
  // zero to give 59.500.
  const std::pair<Timestamp, std::string_view> cases[] = {
      {at(2025, 3, 7, 9, 41, 5), "2025-03-07T09:41:05Z"},
      {at(2025, 3, 7, 9, 41, 5, 120'000'000), "2025-03-07T09:41:05.120Z"},
      {at(2025, 3, 7, 9, 41, 5, 1'000'000), "2025-03-07T09:41:05.001Z"},
      {at(2025, 3, 7, 9, 41, 5, 123'456'000), "2025-03-07T09:41:05.123456Z"},
      {at(2025, 3, 7, 9, 41, 5, 1'000), "2025-03-07T09:41:05.000001Z"},
      {at(2025, 3, 7, 9, 41, 5, 123'456'700), "2025-03-07T09:41:05.123456700Z"},
      {at(2025, 3, 7, 9, 41, 5, 1), "2025-03-07T09:41:05.000000001Z"},
      {at(1969, 12, 31, 23, 59, 59, 500'000'000), "1969-12-31T23:59:59.500Z"},
      {at(2000, 2, 29, 0, 0, 0), "2000-02-29T00:00:00Z"},
  };
  for (const auto& [t, text] : cases) {
    EXPECT_EQ(format_rfc3339(t), text);
    EXPECT_EQ(parse_rfc3339(text), t) << text;
  }
}

TEST(Timestamps, ReadsAnyRfc3339AndConvertsToUtc) {
  // The offset is subtracted to reach UTC: 04:11:05 at -05:30 becomes 09:41:05, and 00:30 at
  // +01:00 falls back into the previous year. Digits past the ninth are cut and not rounded, so
  // .1234567899 ends in 789.
  const std::pair<std::string_view, Timestamp> cases[] = {
      {"2025-03-07T10:41:05+01:00", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T04:11:05-05:30", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T09:41:05+00:00", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07t09:41:05z", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07 09:41:05Z", at(2025, 3, 7, 9, 41, 5)},
      {"2025-03-07T09:41:05.5Z", at(2025, 3, 7, 9, 41, 5, 500'000'000)},
      {"2025-03-07T09:41:05.1234567899Z", at(2025, 3, 7, 9, 41, 5, 123'456'789)},
      {"2025-01-01T00:30:00+01:00", at(2024, 12, 31, 23, 30, 0)},
  };
  for (const auto& [text, t] : cases) EXPECT_EQ(parse_rfc3339(text), t) << text;
  EXPECT_EQ(format_rfc3339(*parse_rfc3339("2025-03-07T10:41:05+01:00")), "2025-03-07T09:41:05Z");
}

TEST(Timestamps, RejectsMalformedText) {
  // The whole text must match, so a trailing blank, a missing offset or a point without digits
  // fails. Fields are also checked against the calendar, which rules out 30 February. A signed
  // 64-bit count of nanoseconds reaches only from about 1677 to 2262, which excludes the last two
  // dates.
  for (std::string_view bad : {"", "2025-03-07", "2025-03-07T09:41:05", "2025-03-07T09:41Z", "2025-02-30T00:00:00Z", "2025-13-01T00:00:00Z",
                               "2025-03-07T24:00:00Z", "2025-03-07T09:60:00Z", "2025-03-07T09:41:05.Z", "2025-03-07T09:41:05+0100",
                               "2025-03-07T09:41:05+24:00", "2025-03-07T09:41:05Z ", "25-03-07T09:41:05Z", "2025-03-07X09:41:05Z",
                               // beyond what a nanosecond clock can hold: refused rather than wrapped
                               "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
  }
}

TEST(Timestamps, NowRoundTripsThroughText) {
  const Timestamp now = now_utc();
  // The comparison is exact, so the written form must keep every digit the clock delivers.
  EXPECT_EQ(parse_rfc3339(format_rfc3339(now)), now);
}

}  // namespace
}  // namespace velmora
