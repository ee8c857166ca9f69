// Argument decoding: the reasons are what the page shows inside "invalid args" texts, so
// their wording is checked exactly.
#include "app/arg_decode.h"

#include <gtest/gtest.h>

namespace velmora::decode {
namespace {

// Fixes how a value is named in a type error: its kind, then numbers and booleans in backticks or
// strings in double quotes. Sequences and maps are named without their contents. In strings,
// quotes, backslashes and control characters are escaped and so is the invisible U+200B, while a
// printable letter such as é stays as it is.
TEST(ArgDecodeReasons, UnexpectedValuesAreNamedLikeTheReader) {
  struct Case {
    json value;
    std::string text;
  };
  // The floating point rows mark where the notation changes: 1e15 is written out in full and 1e16
  // is not, 0.001 is written out and 1.25e-7 is not. 5.0 keeps its ".0" so that it differs from
  // the integer 5. 18446744073709551615 is the largest unsigned 64-bit value and would not fit a
  // signed one.
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {5, "integer `5`"},
      {-7, "integer `-7`"},
      {18446744073709551615ULL, "integer `18446744073709551615`"},
      {1.5, "floating point `1.5`"},
      {5.0, "floating point `5.0`"},
      {1e300, "floating point `1e300`"},
      {1.25e-7, "floating point `1.25e-7`"},
      {0.001, "floating point `0.001`"},
      {1e16, "floating point `1e16`"},
      {1e15, "floating point `1000000000000000.0`"},
      {"abc", "string \"abc\""},
      {"say \"hi\"\\", "string \"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\x01", "string \"a\\nb\\tc\\u{1}\""},
      {"\xc3\xa9t\xc3\xa9", "string \"\xc3\xa9t\xc3\xa9\""},
      {"zero\xe2\x80\x8bwidth", "string \"zero\\u{200b}width\""},
      {json::array({1}), "sequence"},
      {json::object({{"a", 1}}), "map"},
  };
  // All rows share this one line, so the dump is what tells which of them failed.
  for (const auto& c : cases) EXPECT_EQ(describe_unexpected(c.value), c.text) << c.value.dump();
}

// The rows also show which complaint wins when several apply. "xyz" is too short as well, but its
// bad character is reported; "1-2-3" has groups of the wrong length, but their number is reported
// first. Only text without hyphens, braces or prefix is measured against 32 digits.
TEST(ArgDecodeReasons, UuidProblemsFollowTheIdParser) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Positions in this message count from 1, so the g that ends a 36-character text is at 36,
  // whereas the group numbers in the length messages count from 0. A multi-byte character is
  // quoted whole.
  const std::string chars = "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found ";
  const Case cases[] = {
      {"abc", "invalid length: expected length 32 for simple format, found 3"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"xyz", chars + "`x` at 1"},
      {"12345678-1234-1234-1234-12345678901g", chars + "`g` at 36"},
      {"{0000}", "invalid group count: expected 5, found 1"},
      {"1-2-3", "invalid group count: expected 5, found 3"},
      {"0000000-0000-4000-8000-000000000000", "invalid group length in group 0: expected 8, found 7"},
      {"00000000-0000-4000-8000-0000000000000", "invalid group length in group 4: expected 12, found 13"},
      {"urn:uuid:0000000000", "invalid group count: expected 5, found 1"},
      {"caf\xc3\xa9", chars + "`\xc3\xa9` at 4"},
      {"12345678-1234-1234-1234-123456789012 ", chars + "` ` at 37"},
  };
  for (const auto& c : cases) EXPECT_EQ(uuid_problem(c.text), c.reason) << c.text;
}

TEST(ArgDecodeValues, IdsInEveryFormTheReaderAcceptsAndNoOther) {
  const std::string canonical = "0f8fad5b-d9cb-469f-a165-70867728950e";
  // Hyphenated, upper-case, bare, braced and URN forms must all come back as the same lower-case
  // hyphenated text.
  for (const std::string& text : {canonical, std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"),
                                  std::string("0f8fad5bd9cb469fa16570867728950e"), "{" + canonical + "}", "urn:uuid:" + canonical}) {
    auto id = uuid(json(text));
    ASSERT_TRUE(id) << text << ": " << id.error().message();
    EXPECT_EQ(to_string(*id), canonical);
  }
  // A string that fails to parse gets the "UUID parsing failed" lead before the reason; a value of
  // another type never reaches the parser and is reported as a type error.
  EXPECT_EQ(uuid(json("abc")).error().detail(), "UUID parsing failed: invalid length: expected length 32 for simple format, found 3");
  EXPECT_EQ(uuid(json(5)).error().detail(), "invalid type: integer `5`, expected a formatted UUID string");
  EXPECT_EQ(uuid(json(nullptr)).error().detail(), "invalid type: null, expected a formatted UUID string");
  // The text has the usual 36 characters, but its last digit is replaced by a hyphen, so the
  // length alone must not be enough.
  EXPECT_FALSE(uuid(json(canonical.substr(0, 35) + "-")));
}

TEST(ArgDecodeValues, EnumerationsTakeWireNamesAliasesAndSingleKeyMaps) {
  EXPECT_EQ(app_kind(json("claude-desktop")).value(), AppKind::Claude);
  EXPECT_EQ(app_kind(json("codex-cli")).value(), AppKind::CodexCli);
  // A variant may also come as the only key of a map, provided that its value is null.
  EXPECT_EQ(app_kind(json::object({{"codex", nullptr}})).value(), AppKind::Codex);
  // Matching is case-sensitive, and the list of expected names includes the aliases.
  EXPECT_EQ(app_kind(json("Claude")).error().detail(),
            "unknown variant `Claude`, expected one of `claude`, `claude-desktop`, `claude-cli`, `codex`, `codex-desktop`, `codex-cli`");
  EXPECT_EQ(app_kind(json(3)).error().detail(), "invalid type: integer `3`, expected string or map");
  // An empty map fails for want of a single key, while the next case has its key and fails on the
  // value, so the two reasons differ.
  EXPECT_EQ(app_kind(json::object()).error().detail(), "invalid value: map, expected map with a single key");
  EXPECT_EQ(app_kind(json::object({{"claude", 1}})).error().detail(), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(color(json("gray")).value(), ProfileColor::Gray);
  EXPECT_EQ(color(json("grey")).error().detail(), "unknown variant `grey`, expected one of `orange`, `blue`, `green`, `purple`, `gray`");
  EXPECT_EQ(color(json("Gray")).error().detail(), "unknown variant `Gray`, expected one of `orange`, `blue`, `green`, `purple`, `gray`");
}

TEST(ArgDecodeValues, ScalarsAndLists) {
  EXPECT_EQ(string(json("x")).value(), "x");
  EXPECT_EQ(string(json(5)).error().detail(), "invalid type: integer `5`, expected a string");
  // Text is not converted: the string "true" is no boolean.
  EXPECT_EQ(boolean(json("true")).error().detail(), "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(boolean(json(false)).value(), false);
  EXPECT_EQ(uuid_list(json("x")).error().detail(), "invalid type: string \"x\", expected a sequence");
  // An empty list is valid input and decodes to no ids.
  EXPECT_EQ(uuid_list(json::array()).value().size(), 0u);
  // The first bad element's reason, unchanged.
  EXPECT_EQ(uuid_list(json::array({"0f8fad5b-d9cb-469f-a165-70867728950e", 7, "nope"})).error().detail(),
            "invalid type: integer `7`, expected a formatted UUID string");
}

TEST(ArgDecodeValues, CreationArguments) {
  struct Case {
    json value;
    std::string reason;  // empty: accepted
  };
  // importDefaultData may be left out and unknown members are ignored, but an explicit null is not
  // the same as leaving it out and is refused. In the row with both a bad name and a bad color,
  // the color is reported although it stands later in the text, and the missing appKind is not
  // mentioned.
  const Case cases[] = {
      {json::parse(R"({"appKind":"claude","name":"W","color":"blue"})"), ""},
      {json::parse(R"({"appKind":"claude","name":"W","color":"blue","importDefaultData":true,"extra":1})"), ""},
      {json::parse(R"({"name":"W","color":"blue"})"), "missing field `appKind`"},
      {json::parse(R"({"appKind":"claude","color":"blue"})"), "missing field `name`"},
      {json::parse(R"({"appKind":"claude","name":"W"})"), "missing field `color`"},
      {json::parse(R"({})"), "missing field `appKind`"},
      // Present members are checked before missing ones, in key order.
      {json::parse(R"({"name":5,"color":"red"})"), "unknown variant `red`, expected one of `orange`, `blue`, `green`, `purple`, `gray`"},
      {json::parse(R"({"appKind":"claude","name":5,"color":"blue"})"), "invalid type: integer `5`, expected a string"},
      {json::parse(R"({"appKind":"claude","name":"W","color":"blue","importDefaultData":null})"), "invalid type: null, expected a boolean"},
      {json::parse(R"("claude")"), "invalid type: string \"claude\", expected struct CreateProfileArgs"},
      {json::parse(R"(["claude","W","blue"])"), "invalid type: sequence, expected struct CreateProfileArgs"},
  };
  for (const auto& c : cases) {
    auto d = create_profile_args(c.value);
    // An empty reason means the row must decode. In the other branch "accepted" stands in for the
    // reason when decoding succeeds, so the test fails with a readable text and error() is not
    // called on a success.
    if (c.reason.empty())
      EXPECT_TRUE(d) << c.value.dump() << ": " << d.error().message();
    else
      EXPECT_EQ(d ? std::string("accepted") : d.error().detail(), c.reason) << c.value.dump();
  }
  auto full = create_profile_args(json::parse(R"({"appKind":"codex-desktop","name":" W ","color":"purple","importDefaultData":true})"));
  ASSERT_TRUE(full);
  // The alias "codex-desktop" decodes to the same kind as "codex".
  EXPECT_EQ(full->app_kind, AppKind::Codex);
  EXPECT_EQ(full->name, " W ");  // normalising is the store's business
  EXPECT_EQ(full->color, ProfileColor::Purple);
  EXPECT_TRUE(full->import_default_data);
}

TEST(ArgDecodeValues, PreferencesReasonComesWithoutTheSerializationPrefix) {
  auto bad = preferences(json::parse(R"({"theme":"Dark"})"));
  ASSERT_FALSE(bad);
  // The detail begins directly with the reason, and theme names are case-sensitive like the other
  // enumerations.
  EXPECT_EQ(bad.error().detail(), "unknown variant `Dark`, expected one of `light`, `dark`, `system`");
  EXPECT_EQ(preferences(json(1)).error().detail(), "invalid type: integer `1`, expected struct Preferences");
  // One member is enough: the shortcut setting is absent from the input and still comes out as
  // true.
  auto partial = preferences(json::parse(R"({"language":"ja"})"));
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->language, Language::Ja);
  EXPECT_TRUE(partial->global_shortcuts_enabled);
}

// The command and the key appear bare in this text, without the backticks that the decoding
// reasons use.
TEST(ArgDecodeTexts, WrapperTexts) { EXPECT_EQ(missing_key("stop_profile", "id"), "command stop_profile missing required key id"); }

}  // namespace
}  // namespace velmora::decode
