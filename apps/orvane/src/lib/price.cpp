#include "orvane/price.hpp"

#include <limits>

namespace orvane {

Ticks price_to_ticks(double price) noexcept {
  const double product = price * 100.0;
  if (!(product > 0.0)) return 0;  // zero, negative and NaN
  // From 2^52 on every double is a whole number, so there is nothing to round.
  constexpr double two_pow_52 = 4503599627370496.0;
  constexpr double two_pow_64 = 18446744073709551616.0;
  if (product >= two_pow_52) {
    return product >= two_pow_64 ? std::numeric_limits<Ticks>::max() : static_cast<Ticks>(product);
  }
  // Below 2^52 the whole part and the fraction are both exact, so halves can be rounded away
  // from zero by comparing the fraction with 0.5 (no library call on this hot path).
  const auto whole = static_cast<Ticks>(product);
  const double fraction = product - static_cast<double>(whole);
  return whole + (fraction >= 0.5 ? 1 : 0);
}

double ticks_to_price(Ticks ticks) noexcept {
  return static_cast<double>(ticks) / 100.0;
}

}  // namespace orvane
