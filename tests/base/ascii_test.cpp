// ASCII helpers used on tool output.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace velmora {
namespace {

// Checks that split_lines drops one carriage return before a newline and adds no empty last line,
// so "a\r\nb\r\n" gives two lines, while inner blank lines stay.
TEST(Ascii, SplitLinesDropsCarriageReturnsAndAFinalNewline) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split_lines(""), V{});
  EXPECT_EQ(split_lines("\n"), V{""});
  EXPECT_EQ(split_lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(split_lines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\r\r\n"), V{"a\r"});
}

}  // namespace
}  // namespace velmora
