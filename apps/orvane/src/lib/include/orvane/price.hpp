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
  if (!(product > 0.0)) return 0;  // zero, negative and NaN
  // From 2^52 on every double is a whole number, so there is nothing to round.
  constexpr double two_pow_52 = 4503599627370496.0;
  constexpr double two_pow_64 = 18446744073709551616.0;
  if (product >= two_pow_52) {
    return product >= two_pow_64 ? std::numeric_limits<Ticks>::max() : static_cast<Ticks>(product);
  }
  // Below 2^52 the whole part and the fraction are both exact, so halves can be rounded away
  // from zero by comparing the fraction with 0.5 (no library call on this hot path). The whole
  // part also fits a signed integer, whose conversion is one instruction where an unsigned one
  // takes a compare and a branch.
  const auto whole = static_cast<std::int64_t>(product);
  const double fraction = product - static_cast<double>(whole);
  return static_cast<Ticks>(whole) + (fraction >= 0.5 ? 1 : 0);
}

/// Converts ticks back to an INR price (ticks as a double, divided by 100.0). Not the inverse of
/// price_to_ticks: orders keep the price they were submitted with.
[[nodiscard]] constexpr double ticks_to_price(Ticks ticks) noexcept {
  return static_cast<double>(ticks) / 100.0;
}

}  // namespace orvane
