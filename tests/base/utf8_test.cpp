// The UTF-8 codec: validation, lossy decoding, trimming and UTF-16 output.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Compares the codec's functions with byte strings written out by hand: validation, lossy
// decoding, trimming, UTF-16 output and escaping for a terminal. Lossy decoding and validation are
// tied together in the first test, and malformed input to the UTF-16 and terminal functions must
// also come out as U+FFFD. This constant is that character's three UTF-8 bytes.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, LossyDecodingReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  // E2 82 is a good start of a longer sequence, so it gets one replacement. After F0 the byte 80
  // is not allowed, so F0 80 80 80 gets four. Some literals are split because a following letter
  // such as b would be read as part of the hex escape.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + kFffd + "b"},
      {"\xE2\x82", kFffd},  // truncated sequence: one replacement
      {"\xE2\x82"
       "x",
       kFffd + "x"},
      {"\xC0\xAF", kFffd + kFffd},              // overlong lead bytes are never valid
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // encoded surrogate
      {"\xF0\x80\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xF0\x9F\x98", kFffd},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    // Text is valid exactly when lossy decoding leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8, Validity) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases{
      {"", true},
      {"ascii", true},
      {"caf\xc3\xa9", true},
      {"\xe2\x80\x94", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xff", false},
      {"\xc3", false},
      {"\xc0\xaf", false} /* overlong */,
      {"\xed\xa0\x80", false} /* surrogate */,
      {"\xf4\x90\x80\x80", false} /* past U+10FFFF */,
      {"a\x80z", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode(" \t\r\n x y \r\n"), "x y");
  EXPECT_EQ(trim_unicode("\xC2\xA0\xE3\x80\x80value\xE2\x80\xA8"), "value");  // NBSP, ideographic space, LS
  EXPECT_EQ(trim_unicode("\xE2\x80\x8Bvalue"), "\xE2\x80\x8Bvalue");          // zero-width space is not white space
  // C2 85 is U+0085, a control that counts as white space, so nothing remains.
  EXPECT_EQ(trim_unicode(" \xC2\x85 "), "");
  EXPECT_EQ(trim_unicode(""), "");
}

TEST(Utf8, Utf16LittleEndianIncludingSurrogatePairs) {
  // The length is given because the expected bytes contain zeros, which would otherwise end the
  // string early.
  EXPECT_EQ(utf16le_bytes("A\n"), std::string("A\0\n\0", 4));
  EXPECT_EQ(utf16le_bytes("\xC3\xA9"), std::string("\xE9\0", 2));
  EXPECT_EQ(utf16le_bytes("\xE2\x80\x94"), "\x14\x20");                              // U+2014
  // 1F600 less 10000 is F600. Its upper ten bits, 3D, give D83D and its lower ten, 200, give DE00,
  // each stored low byte first.
  EXPECT_EQ(utf16le_bytes("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));  // U+1F600 = D83D DE00
  EXPECT_EQ(utf16le_bytes("\xFF"), "\xFD\xFF");                                      // invalid byte -> U+FFFD
}

TEST(Utf8, TerminalTextShowsEveryControlAsAVisibleEscape) {
  // The tab and newline are escaped too, so the result always fits on one line.
  const std::pair<std::string, std::string> cases[] = {
      {"Work", "Work"},
      {"caf\xC3\xA9 \xE2\x80\x99", "caf\xC3\xA9 \xE2\x80\x99"},
      {"a\x1b]0;t\x07z", "a\\x1b]0;t\\x07z"},
      {std::string("\0\n\t\x7f", 4), "\\x00\\x0a\\x09\\x7f"},
      {"\xC2\x9B"
       "2J\xC2\x80\xC2\x9F\xC2\xA0",
       "\\u{9b}2J\\u{80}\\u{9f}\xC2\xA0"},  // C1 escaped; NBSP stays
      {"\xFF", kFffd},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(terminal_text(in), out) << in;
}

}  // namespace
}  // namespace velmora
