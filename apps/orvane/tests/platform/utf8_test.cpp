/*
 * Checks the decoding of UTF-8 at three levels: the first character of a text, the code points of
 * a whole text, and whether a text is well-formed throughout. Malformed input still yields
 * characters, so decoding can go on past it, and the well_formed flag records the difference.
 */
#include "orvane/platform/utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace orvane::platform {
namespace {

// A lone byte reports its own value as code point, so 0xC3 looks like U+00C3; length and
// well_formed tell the two apart.
struct CharacterCase {
  std::string_view text;
  char32_t code_point;
  std::size_t length;
  bool well_formed;
};

// For c3 a9 the payload bits give (0x03 << 6) | 0x29 = 0xE9 with length 2.
constexpr std::array<CharacterCase, 12> kCharacterCases{{
    {"ab", U'a', 1, true},
    {"\xc3\xa9t\xc3\xa9", U'\u00e9', 2, true},
    {"\xe2\x80\x94", U'\u2014', 3, true},
    {"\xf0\x9f\x98\x80", U'\U0001F600', 4, true},
    // A byte that starts no complete sequence stands alone.
    {"\x80\x80", 0x80, 1, false},
    {"\xc3x", 0xC3, 1, false},
    {"\xe2\x80", 0xE2, 1, false},
    {std::string_view("\xe2\x80\x94", 2), 0xE2, 1, false},  // the rest lies past the text's end
    {"\xf8\x88\x80\x80", 0xF8, 1, false},
    // A complete sequence is one character even when it is not well-formed.
    {"\xc0\x80", 0x00, 2, false},              // overlong
    {"\xed\xa0\x80", 0xD800, 3, false},        // surrogate
    {"\xf4\x90\x80\x80", 0x110000, 4, false},  // beyond U+10FFFF
}};

TEST(Utf8, ReadsTheCharacterAtTheStart) {
  for (const CharacterCase& c : kCharacterCases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const Utf8Character character = first_character(c.text);
    EXPECT_EQ(character.code_point, c.code_point);
    EXPECT_EQ(character.length, c.length);
    EXPECT_EQ(character.well_formed, c.well_formed);
  }
}

// Four bytes give three characters: the lone 0xC3 does not swallow the x after it, and the later
// pair is read as U+00E9.
TEST(Utf8, CodePointsTakeAMalformedByteAsOneCharacter) {
  EXPECT_EQ(code_points("\xc3x\xc3\xa9"), (std::vector<char32_t>{0xC3, U'x', U'\u00e9'}));
  EXPECT_TRUE(code_points("").empty());
}

TEST(Utf8, ValidTextIsWellFormedThroughout) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("orvane \u2014 \u2714"));
  // In "ok\xff" the bad byte follows good text, so a check of the first character alone would miss
  // it.
  for (const std::string_view malformed :
       {"\xc0\x80", "\xed\xa0\x80", "\xe2\x80", "\xf4\x90\x80\x80", "ok\xff", "\x80"}) {
    SCOPED_TRACE(::testing::PrintToString(malformed));
    EXPECT_FALSE(is_valid_utf8(malformed));
  }
}

}  // namespace
}  // namespace orvane::platform
