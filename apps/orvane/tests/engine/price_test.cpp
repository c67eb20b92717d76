#include "orvane/price.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "support/reference_book.hpp"

namespace orvane {
namespace {

// The conversion's worked examples, for the engine and for the reference model alike.
TEST(PriceToTicks, RoundsHalvesAwayFromZeroAndSaturates) {
  constexpr Ticks kMax = std::numeric_limits<Ticks>::max();
  struct Case {
    double price;
    Ticks ticks;
  };
  const auto cases = std::to_array<Case>({
      {2981.5, 298150},
      {24500.5, 2450050},
      {2980.0, 298000},
      {0.125, 13},                 // 12.5 rounds away from zero
      {0.005, 1},                  // 0.5 rounds away from zero
      {1.005, 100},                // the double product is 100.49999999999999
      {0.0049999999999999994, 0},  // the product is the largest double below one half
      {2980.004, 298000},
      {2980.001, 298000},
      {0.0, 0},
      {-0.0, 0},
      {-0.004, 0},
      {-5.0, 0},
      {std::nan(""), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1.0e300, kMax},
      {std::numeric_limits<double>::infinity(), kMax},
      {1.8446744073709552e17, kMax},                     // exactly 2^64 ticks
      {1.8446744073709550e17, 18446744073709549568ULL},  // largest double below 2^64 ticks
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(price_to_ticks(c.price), c.ticks);
    EXPECT_EQ(test_support::reference_ticks(c.price), c.ticks);  // the differential tests' model
  }
}

// Rounding by adding one half is only safe where the sum cannot round up to a whole number: walk
// every double price near each power of two and each odd half, from below a tick up to where
// doubles stop having fractions, and compare with the reference conversion.
TEST(PriceToTicks, AgreesWithTheReferenceNearHalvesAndPowersOfTwo) {
  for (int exponent = -2; exponent <= 54; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    for (const double product : {power, power + 0.5, power - 0.5, power + 1.5}) {
      double price = product / 100.0;
      for (int step = 0; step < 200; ++step)
        price = std::nextafter(price, 0.0);
      for (int step = 0; step < 400; ++step, price = std::nextafter(price, 1.0e300)) {
        ASSERT_EQ(price_to_ticks(price), test_support::reference_ticks(price))
            << std::hexfloat << price;
      }
    }
  }
}

TEST(TicksToPrice, DividesByOneHundred) {
  EXPECT_EQ(ticks_to_price(298150), 2981.5);
  EXPECT_EQ(ticks_to_price(0), 0.0);
  EXPECT_EQ(ticks_to_price(2450050), 24500.5);
  EXPECT_EQ(ticks_to_price(std::numeric_limits<Ticks>::max()), 1.8446744073709552e17);
  EXPECT_EQ(test_support::reference_price(298150), 2981.5);
  EXPECT_EQ(test_support::reference_price(0), 0.0);
}

}  // namespace
}  // namespace orvane
