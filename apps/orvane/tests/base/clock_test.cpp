/*
 * Checks how seconds and nanoseconds become one signed 64-bit timestamp, and how two monotonic
 * readings become a duration. Both calculations answer 0 where the true result cannot be given: on
 * overflow, and when the later reading lies before the start.
 */
#include "orvane/base/clock.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>

#include "orvane/base/internal/timestamp.hpp"

namespace orvane::base {
namespace {

TEST(Timestamp, CombinesSecondsAndNanosOrGivesZeroOnOverflow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t seconds;
    std::int64_t nanos;
    std::int64_t timestamp;
  };
  const auto cases = std::to_array<Case>({
      {0, 0, 0},
      {1, 5, 1'000'000'005},
      {1'765'000'000, 123'456'789, 1'765'000'000'123'456'789},
      {9'223'372'036, 854'775'807, kMax},  // the last representable instant, in 2262
      {9'223'372'036, 854'775'808, 0},     // one nanosecond later: the sum overflows
      {9'223'372'037, 0, 0},               // the product overflows
      {-1, 0, -1'000'000'000},             // before the epoch
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(timestamp_from_parts(c.seconds, c.nanos), c.timestamp);
  }
}

TEST(Timestamp, WallClockIsAfter2020) {
  // The braces make the product 64 bits wide; as plain int it would overflow. A timestamp that
  // fell back to 0 would fail here too.
  EXPECT_GT(wall_clock_timestamp_ns(), std::int64_t{1'577'836'800} * 1'000'000'000);
}

TEST(ElapsedNs, IsZeroWhenTheReadingIsEarlier) {
  const MonotonicInstant start = monotonic_now();
  EXPECT_EQ(elapsed_ns(start, start + std::chrono::nanoseconds(1500)), 1500U);
  EXPECT_EQ(elapsed_ns(start, start), 0U);
  // One nanosecond backwards gives 0, not a wrapped, huge duration.
  EXPECT_EQ(elapsed_ns(start, start - std::chrono::nanoseconds(1)), 0U);
}

}  // namespace
}  // namespace orvane::base
