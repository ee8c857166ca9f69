// The backup folder's name for a login reset.
#include "store/login_backup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace velmora {
namespace {

// The backup name's timestamp is local time: 7 March 2025 09:41:05 gives 20250307-094105.
TEST(BackupName, LocalTimeStampAfterTheId) {
  const Uuid id = *parse_uuid("0F8FAD5B-D9CB-469F-A165-70867728950E");
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "UTC-1", 1);  // one hour east of UTC
  const auto t = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + std::chrono::hours{8} + std::chrono::minutes{41} +
                 std::chrono::seconds{5} + std::chrono::milliseconds{999};
  EXPECT_EQ(backup_base_name(id, std::chrono::system_clock::time_point(t)), "0f8fad5b-d9cb-469f-a165-70867728950e-20250307-094105");
  if (old_tz)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
}

}  // namespace
}  // namespace velmora
