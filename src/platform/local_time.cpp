// Local wall-clock time both ways, for both systems: the C library's time zone functions,
// under the names each system gives them.
#include <ctime>
#include <string>

#include "platform/env.h"

namespace velmora::platform {

std::string local_time_text(std::chrono::system_clock::time_point t, const char* format) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  // The conversion may keep a time zone read earlier; take TZ as it is now.
  std::tm parts{};
#ifdef _WIN32
  _tzset();
  if (::localtime_s(&parts, &secs) != 0) ::gmtime_s(&parts, &secs);
#else
  ::tzset();
  if (::localtime_r(&secs, &parts) == nullptr) ::gmtime_r(&secs, &parts);
#endif
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, n);
}

std::optional<std::chrono::system_clock::time_point> local_time_point(int year, int month, int day, int hour, int minute, int second) {
  // mktime may keep a time zone read earlier; take TZ as it is now.
#ifdef _WIN32
  _tzset();
#else
  ::tzset();
#endif
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const std::tm asked = parts;
  const std::time_t secs = std::mktime(&parts);
  if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime normalises out-of-range fields (31 April -> 1 May); such a reading is not a real one.
  if (parts.tm_year != asked.tm_year || parts.tm_mon != asked.tm_mon || parts.tm_mday != asked.tm_mday || parts.tm_hour != asked.tm_hour ||
      parts.tm_min != asked.tm_min || parts.tm_sec != asked.tm_sec)
    return std::nullopt;
  return std::chrono::system_clock::from_time_t(secs);
}

}  // namespace velmora::platform
