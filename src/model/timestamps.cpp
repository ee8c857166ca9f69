/*
 * Converts between nanosecond UTC time points and RFC 3339 text. Formatting splits the time point
 * into a day and the time within it, then appends padded digits. Parsing moves one shared position
 * through the text with read_digits and expect_char, gives up at the first mismatch, checks the
 * ranges, and only then does the calendar arithmetic and subtracts the offset.
 */
#include "model/timestamps.h"

#include <climits>
#include <cstdio>

namespace velmora {
namespace {

void append_digits(std::string& out, long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  out += buf;
}

// Reads exactly `n` decimal digits at `pos`.
std::optional<int> read_digits(std::string_view s, std::size_t& pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // The position moves only after all digits have been read, so a failed read leaves it alone.
  pos += n;
  return v;
}

bool expect_char(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

Timestamp now_utc() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

std::string format_rfc3339(Timestamp t) {
  using namespace std::chrono;
  // floor, unlike a cast, rounds towards the past, so times before 1970 keep a non-negative time
  // of day: 1 ns before the epoch is 1969-12-31 at 23:59:59.999999999.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  auto in_day = t - day;  // non-negative, < 24h
  auto secs = floor<seconds>(in_day);
  long long sub = (in_day - secs).count();
  hh_mm_ss<seconds> hms{secs};

  std::string out;
  out.reserve(32);
  append_digits(out, static_cast<int>(ymd.year()), 4);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.day()), 2);
  out += 'T';
  append_digits(out, hms.hours().count(), 2);
  out += ':';
  append_digits(out, hms.minutes().count(), 2);
  out += ':';
  append_digits(out, hms.seconds().count(), 2);
  if (sub != 0) {
    out += '.';
    // The shortest of the three widths that loses nothing is used: 500,000,000 ns gives .500,
    // 250,000 gives .000250 and 1,500 gives .000001500.
    if (sub % 1'000'000 == 0) {
      append_digits(out, sub / 1'000'000, 3);
    } else if (sub % 1'000 == 0) {
      append_digits(out, sub / 1'000, 6);
    } else {
      append_digits(out, sub, 9);
    }
  }
  out += 'Z';
  return out;
}

std::optional<Timestamp> parse_rfc3339(std::string_view s) {
  using namespace std::chrono;
  std::size_t pos = 0;
  auto y = read_digits(s, pos, 4);
  if (!y || !expect_char(s, pos, '-')) return std::nullopt;
  auto mo = read_digits(s, pos, 2);
  if (!mo || !expect_char(s, pos, '-')) return std::nullopt;
  auto d = read_digits(s, pos, 2);
  if (!d || pos >= s.size()) return std::nullopt;
  // RFC 3339 allows a lower-case "t" and notes that a space is common.
  if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
  ++pos;
  auto h = read_digits(s, pos, 2);
  if (!h || !expect_char(s, pos, ':')) return std::nullopt;
  auto mi = read_digits(s, pos, 2);
  if (!mi || !expect_char(s, pos, ':')) return std::nullopt;
  auto se = read_digits(s, pos, 2);
  if (!se) return std::nullopt;
  long long nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (digits < 9) nanos = nanos * 10 + (s[pos] - '0');  // finer than 1 ns is dropped
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".5" leaves 5 after one digit, and eight
    // multiplications make it 500,000,000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }
  if (pos >= s.size()) return std::nullopt;
  int offset_minutes = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    auto oh = read_digits(s, pos, 2);
    if (!oh || !expect_char(s, pos, ':')) return std::nullopt;
    auto om = read_digits(s, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset_minutes = sign * (*oh * 60 + *om);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // A leap second (":60") is accepted and folds into the next second.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
  long long secs = sys_days{ymd}.time_since_epoch() / seconds{1};
  // Local time minus the offset is UTC: 09:00 at +09:00 has 540 offset minutes and becomes 00:00.
  secs += *h * 3600LL + *mi * 60LL + *se - offset_minutes * 60LL;
  // Nanosecond time points span the years 1677-2262; refuse what they cannot hold.
  constexpr long long kMaxSecs = LLONG_MAX / 1'000'000'000LL - 1;
  // The bound stops a second short of the limit, so that neither the multiplication below nor
  // adding up to 999,999,999 ns can overflow.
  if (secs > kMaxSecs || secs < -kMaxSecs) return std::nullopt;
  return Timestamp{nanoseconds{secs * 1'000'000'000LL + nanos}};
}

}  // namespace velmora
