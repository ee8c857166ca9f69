/*
 * Checks how version text is parsed, ordered, compared for equality and printed. Valid text goes
 * through the helper v(), which reports a parse failure and lets the test carry on; the rejection
 * test calls SemVer::parse itself to look at the error.
 */
#include "shell/updater/version.h"

#include <gtest/gtest.h>

namespace velmora::updater {
namespace {

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; the
// default SemVer stands in after a failure.
SemVer v(const char* text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(SemVer{});
}

TEST(SemVerTest, OrdersPairsBySemanticPrecedence) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // 18446744073709551615 is the largest 64-bit number and still valid as a major version. Numeric
  // pre-release identifiers may be longer: the last pair has 20 and 21 digits, and plain text
  // order would put them the wrong way round.
  const Case cases[] = {
      {"1.1.5", "1.1.6"},
      {"1.1.5", "1.2.0"},
      {"1.9.9", "2.0.0"},
      {"1.1.9", "1.1.10"},  // numeric, not text: 9 < 10
      {"1.10.0", "1.11.0"},
      {"1.2.0-beta", "1.2.0"},  // a release outranks its pre-releases
      {"1.2.0-alpha", "1.2.0-alpha.1"},
      {"1.2.0-alpha.1", "1.2.0-alpha.beta"},  // numeric identifiers rank below alphanumeric
      {"1.2.0-alpha.beta", "1.2.0-beta"},
      {"1.2.0-beta", "1.2.0-beta.2"},
      {"1.2.0-beta.2", "1.2.0-beta.11"},
      {"1.2.0-beta.11", "1.2.0-rc.1"},
      {"1.2.0-rc.1", "1.2.0"},
      {"1.1.5", "1.2.0-rc.1"},
      {"1.2.0-RC", "1.2.0-rc"},  // ASCII order
      {"18446744073709551614.0.0", "18446744073709551615.0.0"},
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},  // beyond 64 bits
  };
  for (const auto& c : cases) {
    // Checking both directions catches a comparison that answers "less" either way.
    EXPECT_LT(v(c.lower), v(c.higher)) << c.lower << " < " << c.higher;
    EXPECT_GT(v(c.higher), v(c.lower)) << c.higher << " > " << c.lower;
  }
}

TEST(SemVerTest, TreatsPrefixAndBuildMetadataAsEqual) {
  const std::pair<const char*, const char*> same[] = {
      {"v1.1.5", "1.1.5"},    {"V1.1.5", "1.1.5"},   {"1.1.5+build.7", "1.1.5"},
      {"1.1.5+a", "1.1.5+b"}, {" 1.1.5\n", "1.1.5"}, {"1.2.0-rc.1+x", "1.2.0-rc.1"},
  };
  for (const auto& [a, b] : same) EXPECT_EQ(v(a), v(b)) << a << " == " << b;
}

TEST(SemVerTest, RejectsTextThatIsNotASemanticVersion) {
  // 18446744073709551616 is one more than 64 bits can hold, so it must be rejected rather than
  // wrap to 0.
  const char* bad[] = {"",       "v",      "1",          "1.2",     "1.2.3.4",     "01.2.3",
                       "1.02.3", "1.2.03", "1.2.3-",     "1.2.3+",  "1.2.3-a..b",  "1.2.3-01",
                       "1.2.x",  "-1.2.3", "1.2.3 beta", "vv1.2.3", "1.2.3-be$ta", "18446744073709551616.0.0",
                       "latest"};
  for (const char* text : bad) {
    const auto parsed = SemVer::parse(text);
    ASSERT_FALSE(parsed.has_value()) << "accepted '" << text << "'";
    EXPECT_NE(parsed.error().message().find("is not a semantic version"), std::string::npos);
  }
}

// Build metadata is ignored in comparisons but kept in the text. A lone 0 is a valid identifier,
// unlike the 01 rejected above.
TEST(SemVerTest, PrintsCanonicalTextWithoutThePrefix) {
  EXPECT_EQ(v("v1.2.0").to_string(), "1.2.0");
  EXPECT_EQ(v("1.2.0-beta.2+sha.5114f85").to_string(), "1.2.0-beta.2+sha.5114f85");
  EXPECT_EQ(v("1.0.0-0").to_string(), "1.0.0-0");
}

}  // namespace
}  // namespace velmora::updater
