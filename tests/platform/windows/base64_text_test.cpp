#include "platform/windows/base64_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::win {
namespace {

TEST(WinBase64Text, Rfc4648VectorsAndHighBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // RFC 4648 section 10.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // Bytes above 0x7F must not carry a sign into the next sextets.
      {"\xFF\xFF\xFF", "////"},
      {"\xFB\xEF\xBE", "++++"},
      {"\xFF", "/w=="},
      {std::string("\x80\x00", 2), "gAA="},
      {std::string("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << out;
}

}  // namespace
}  // namespace velmora::win
