// Size texts and cache folder names.
#include "maintenance/maintenance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/data_dirs.h"

namespace velmora {
namespace {

using testing::MiB;

// ---- format_size ------------------------------------------------------------------

TEST(FormatSize, BoundariesAndRounding) {
  // The unit is picked from the raw byte count before any rounding: 1048575 / 1024 is 1023.999,
  // which prints as 1024.0 but keeps KiB. KiB and MiB carry one decimal and GiB two. GiB is the
  // largest unit, so the 64-bit maximum, just under 2^64 / 2^30 = 2^34, is written as
  // 17179869184.00 GiB.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1024.0 KiB"},  // rounds up inside the KiB range, never switches unit
      {1048576, "1.0 MiB"},
      {13 * MiB, "13.0 MiB"},
      {1073741823, "1024.0 MiB"},
      {1073741824, "1.00 GiB"},
      {3221225472ULL, "3.00 GiB"},
      {1099511627776ULL, "1024.00 GiB"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

// ---- cache names ------------------------------------------------------------------

TEST(CacheNames, AsciiCaseInsensitiveWholeNames) {
  for (const char* name :
       {"Cache", "cache", "GPUCACHE", "gpucache", "Code Cache", "code cache", "logs", "Logs", "LOGS", "Crashpad", "DawnGraphiteCache",
        "DawnWebGPUCache", "GrShaderCache", "ShaderCache", "VideoDecodeStats", "blob_storage", "BLOB_STORAGE"}) {
    EXPECT_TRUE(is_cache_dir_name(name)) << name;
  }
  // One extra blank, a missing space or a path behind the name is enough to refuse it. The
  // accented literal is split because a hex escape takes in every hex digit that follows, so the
  // "c" of "che" would otherwise join it.
  for (const char* name : {"sentry", "Local Storage", "Caches", "Cache ", " Cache", "CodeCache", "log", "", "Cache/x",
                           "C\xC3\xA1"
                           "che"}) {
    EXPECT_FALSE(is_cache_dir_name(name)) << name;
  }
}

}  // namespace
}  // namespace velmora
