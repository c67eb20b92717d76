/*
 * Pins how decimal text becomes a 64-bit integer or a reason for refusing it, for the signed
 * parser, the unsigned parser and the range check. Reasons are compared word for word; the
 * command-line error screens quote the same wording, so a change shows up in both sets of tests.
 * The range check passes on the parser's reason when the text is no number, and otherwise names
 * the value and the bounds.
 */
#include "orvane/platform/decimal_integer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace orvane::platform {
namespace {

// A non-empty reason marks a failing case; its value of 0 is a filler that is not compared.
struct ParseCase {
  const char* text;
  std::int64_t value;  // when reason is empty
  const char* reason;
};

// Both limits are covered: 9223372036854775807 parses and one more is too large, while
// -9223372036854775808 still parses because the negative range reaches one further. A lone sign
// counts as an invalid digit, not as empty text.
constexpr std::array<ParseCase, 17> kParseCases{{
    {"0", 0, ""},
    {"+250", 250, ""},
    {"00250", 250, ""},
    {"-1", -1, ""},
    {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), ""},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), ""},
    {"", 0, "cannot parse integer from empty string"},
    {"+", 0, "invalid digit found in string"},
    {"-", 0, "invalid digit found in string"},
    {"1e5", 0, "invalid digit found in string"},
    {"10,000", 0, "invalid digit found in string"},
    {"1 0", 0, "invalid digit found in string"},
    {" 1", 0, "invalid digit found in string"},
    {"+-1", 0, "invalid digit found in string"},
    {"9223372036854775808", 0, "number too large to fit in target type"},
    {"99999999999999999999", 0, "number too large to fit in target type"},
    {"-99999999999999999999", 0, "number too small to fit in target type"},
}};

TEST(DecimalInteger, ParsesSignedDecimalOrGivesTheReason) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_signed_decimal(c.text);
    if (std::string_view(c.reason).empty()) {
      // Has to be fatal, as reading the value of a failed result on the next line would be
      // undefined.
      ASSERT_TRUE(parsed.has_value()) << parsed.error();
      EXPECT_EQ(*parsed, c.value);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), c.reason);
    }
  }
}

// The digits alone would overflow, yet the final x decides the reason, so the parser must look at
// the whole text before it reports an overflow.
TEST(DecimalInteger, AnyInvalidCharacterWinsOverOverflow) {
  EXPECT_EQ(parse_signed_decimal("99999999999999999999x").error(), "invalid digit found in string");
}

// A leading plus is refused here, though the signed parser takes "+250" as 250.
// 18446744073709551615 is 2^64 - 1, so one more overflows.
TEST(DecimalInteger, UnsignedTakesDigitsOnly) {
  EXPECT_EQ(parse_unsigned_decimal("0").value(), 0U);
  EXPECT_EQ(parse_unsigned_decimal("007").value(), 7U);
  EXPECT_EQ(parse_unsigned_decimal("18446744073709551615").value(),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_unsigned_decimal("18446744073709551616").error(),
            "number too large to fit in target type");
  EXPECT_EQ(parse_unsigned_decimal("").error(), "cannot parse integer from empty string");
  for (const char* text : {"+1", "-1", " 1", "1 ", "0x1", "1e3"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_unsigned_decimal(text).error(), "invalid digit found in string");
  }
}

// Both bounds are inclusive. The message prints the parsed number, not the text: "+004294967296"
// is reported as 4294967296.
TEST(DecimalInteger, RangeCheckNamesTheParsedValueAndTheRange) {
  constexpr std::int64_t kMax = 4294967295;
  EXPECT_EQ(parse_decimal_in_range("4294967295", 0, kMax).value(), kMax);
  EXPECT_EQ(parse_decimal_in_range("0", 0, kMax).value(), 0);
  EXPECT_EQ(parse_decimal_in_range("4294967296", 0, kMax).error(),
            "4294967296 is not in 0..=4294967295");
  EXPECT_EQ(parse_decimal_in_range("-1", 0, kMax).error(), "-1 is not in 0..=4294967295");
  EXPECT_EQ(parse_decimal_in_range("+004294967296", 0, kMax).error(),
            "4294967296 is not in 0..=4294967295");
  EXPECT_EQ(parse_decimal_in_range("abc", 0, kMax).error(), "invalid digit found in string");
}

}  // namespace
}  // namespace orvane::platform
