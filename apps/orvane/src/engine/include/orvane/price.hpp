#pragma once

#include <cstdint>
#include <limits>

namespace orvane {

/// Integer price in units of 0.01 INR; the key of every price level.
using Ticks = std::uint64_t;

/// Converts an INR price to ticks: the product with 100.0 rounded half away from zero, then
/// saturated into the unsigned 64-bit range (NaN and negatives give 0, 2^64 and above give the
/// maximum). Never fails. Inline because every submission starts with it.
[[nodiscard]] constexpr Ticks price_to_ticks(double price) noexcept {
  const double product = price * 100.0;
  // Below one half everything rounds to 0: zero, negatives and NaN too.
  if (!(product >= 0.5)) return 0;
  // From 2^52 on every double is a whole number, so there is nothing to round.
  constexpr double kTwoPow52 = 4503599627370496.0;
  constexpr double kTwoPow64 = 18446744073709551616.0;
  if (product >= kTwoPow52) {
    return product >= kTwoPow64 ? std::numeric_limits<Ticks>::max() : static_cast<Ticks>(product);
  }
  // From 0.5 to 2^52, adding one half and truncating rounds halves away from zero exactly: the
  // sum is exact unless it crosses a power of two, and then it rounds to at least that power,
  // which is the right answer. It is the shortest chain of dependent steps, and the clock read
  // that follows waits for it. The whole part fits a signed integer, whose conversion is one
  // instruction where an unsigned one takes a compare and a branch.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): exact in this range, as said above
  return static_cast<Ticks>(static_cast<std::int64_t>(product + 0.5));
}

/// Converts ticks back to an INR price (ticks as a double, divided by 100.0). Not the inverse of
/// price_to_ticks: orders keep the price they were submitted with.
[[nodiscard]] constexpr double ticks_to_price(Ticks ticks) noexcept {
  return static_cast<double>(ticks) / 100.0;
}

}  // namespace orvane
