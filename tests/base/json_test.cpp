// The depth bound of every JSON reader: only real nesting counts, up to the limit.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace velmora {
namespace {

TEST(JsonDepth, OnlyNestingBeyondTheLimitIsRefusedAndNamedByItsByte) {
  const std::string at_limit = std::string(kJsonDepthLimit, '[') + std::string(kJsonDepthLimit, ']');
  const std::string brackets_in_text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
  struct Case {
    std::string text;
    std::optional<std::size_t> too_deep_at;
  };
  const Case cases[] = {
      {at_limit, std::nullopt},
      {"{\"a\": " + at_limit + "}", 7 + kJsonDepthLimit - 1},
      {brackets_in_text, std::nullopt},  // an escaped quote does not end the string
      {std::string(kJsonDepthLimit + 1, '['), kJsonDepthLimit + 1},
      // Closers before openers buy no extra depth.
      {std::string(500, ']') + std::string(kJsonDepthLimit + 1, '{'), 500 + kJsonDepthLimit + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(json_too_deep_at(c.text), c.too_deep_at) << c.text.substr(0, 40);

  EXPECT_EQ(parse_json(at_limit).size(), 1u);
  EXPECT_TRUE(parse_json_or_discarded(std::string(100'000, '[') + std::string(100'000, ']')).is_discarded());
  try {
    (void)parse_json(std::string(100'000, '[') + std::string(100'000, ']'));
    ADD_FAILURE() << "no error";
  } catch (const json::parse_error& e) {
    EXPECT_EQ(e.byte, kJsonDepthLimit + 1);
    EXPECT_NE(std::string(e.what()).find("nested deeper than 128 levels"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velmora
