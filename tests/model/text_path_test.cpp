#include "model/text_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/profile.h"

namespace velmora {
namespace {

// Names from profiles.json reach the file system unchanged: on Windows a plain string
// would go through the ANSI code page and "Café" would become "CafÃ©" on disk.
TEST(TextPath, ProfileTextRoundTripsThroughAPath) {
  const std::vector<std::string> texts = {
      "Claude CLI - Work.cmd", "Caf\u00e9 & \"Co\" %PATH%", "\u6f22\u5b57\u306e\u540d\u524d", "emoji \U0001F600 end", "",
  };
  for (const auto& t : texts) EXPECT_EQ(path_text(text_path(t)), t) << t;
  // One code point is one UTF-16 unit or the same UTF-8 bytes, never a unit per byte.
  const auto units = text_path("\u00e9").native().size();
  EXPECT_TRUE(units == 1 || units == 2) << units;
  if (sizeof(std::filesystem::path::value_type) == 2) {
    EXPECT_EQ(units, 1u);
  }
}

}  // namespace
}  // namespace velmora
