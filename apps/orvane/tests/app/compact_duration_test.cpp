/*
 * Checks the short text form of a duration given as whole seconds and a nanosecond fraction.
 */
#include "orvane/app/compact_duration.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace orvane::app {
namespace {

TEST(CompactDuration, PicksTheUnitAndKeepsEveryDigit) {
  struct Case {
    std::uint64_t whole_s;
    std::uint32_t fraction_ns;
    const char* text;
  };
  // The largest unit with a non-zero whole part is used, and trailing zeros go: 1,050 ns is 1.05
  // µs. Nothing is rounded up, so 999,999 ns stays in microseconds. The last row is 2^64 - 1
  // nanoseconds, split into seconds and remainder.
  const auto cases = std::to_array<Case>({
      {1, 500'000'000, "1.5s"},
      {2, 0, "2s"},
      {1, 1, "1.000000001s"},
      {3, 999'999'999, "3.999999999s"},
      {0, 12'345'678, "12.345678ms"},
      {0, 12'500'000, "12.5ms"},
      {0, 1'000'000, "1ms"},
      {0, 999'999'999, "999.999999ms"},
      {0, 1'000'001, "1.000001ms"},
      {0, 123'456, "123.456\u00b5s"},
      {0, 40'000, "40\u00b5s"},
      {0, 1'000, "1\u00b5s"},
      {0, 999'999, "999.999\u00b5s"},
      {0, 1'050, "1.05\u00b5s"},
      {0, 999, "999ns"},
      {0, 1, "1ns"},
      {0, 0, "0ns"},
      {18'446'744'073, 709'551'615, "18446744073.709551615s"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact_duration(c.whole_s, c.fraction_ns), c.text);
  }
}

}  // namespace
}  // namespace orvane::app
