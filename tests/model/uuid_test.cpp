// Profile ids: new random ids and the accepted text forms.
#include "model/uuid.h"
#include "model/profile.h"  // the JSON reader of ids

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace velmora {
namespace {

TEST(Uuid, NewIdsAreRandomVersion4InCanonicalText) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string text = to_string(new_profile_id().value());
    // 32 hex digits and four hyphens make 36 characters. The test stops here on any other length,
    // since the checks below index into the text.
    ASSERT_EQ(text.size(), 36U);
    for (std::size_t k = 0; k < text.size(); ++k) {
      // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these positions.
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        ASSERT_EQ(text[k], '-') << text;
      } else {
        ASSERT_TRUE((text[k] >= '0' && text[k] <= '9') || (text[k] >= 'a' && text[k] <= 'f')) << text;
      }
    }
    EXPECT_EQ(text[14], '4') << text;                                                    // version
    // The variant fixes the top two bits of this digit to 10, which leaves 8, 9, a or b.
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;  // variant
    seen.insert(text);
  }
  // A repeated id would leave the set smaller than the number of rounds.
  EXPECT_EQ(seen.size(), 200U);
}

TEST(Uuid, ParsingAcceptsUuidFormsAndComparesByValue) {
  const auto lower = parse_uuid("3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  ASSERT_TRUE(lower);
  for (std::string_view form : {"3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C", "3f2b8c1e9a4d4e7b8c210d5e6f7a8b9c",
                                "{3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c}", "urn:uuid:3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c"}) {
    // Both sides are optional, so a form that failed to parse would differ from the parsed id.
    EXPECT_EQ(parse_uuid(form), lower) << form;
  }
  EXPECT_EQ(to_string(*parse_uuid("3F2B8C1E-9A4D-4E7B-8C21-0D5E6F7A8B9C")), "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c");
  // These are near misses: a digit short, a letter beyond f, a hyphen one place late, a trailing
  // space and an unclosed brace.
  for (std::string_view bad :
       {"", "abc", "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9", "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9g", "3f2b8c1e9-a4d-4e7b-8c21-0d5e6f7a8b9c",
        "3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c ", "{3f2b8c1e-9a4d-4e7b-8c21-0d5e6f7a8b9c"}) {
    EXPECT_FALSE(parse_uuid(bad)) << bad;
  }
  // The detail is the bare reason, without the "serialization error: " that the full message puts
  // before it.
  EXPECT_EQ(uuid_from_json(json("abc")).error().detail(), "invalid value: string \"abc\", expected a formatted UUID string");
  EXPECT_EQ(uuid_from_json(json(nullptr)).error().detail(), "invalid type: null, expected a formatted UUID string");
}

}  // namespace
}  // namespace velmora
