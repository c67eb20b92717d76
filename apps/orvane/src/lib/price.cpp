#include "orvane/price.hpp"

#include <cmath>
#include <limits>

namespace orvane {

Ticks price_to_ticks(double price) noexcept {
  // std::round rounds halves away from zero, which is the rule for ticks.
  const double rounded = std::round(price * 100.0);
  if (!(rounded > 0.0)) return 0;  // also catches NaN
  constexpr double two_pow_64 = 18446744073709551616.0;
  if (rounded >= two_pow_64) return std::numeric_limits<Ticks>::max();
  return static_cast<Ticks>(rounded);
}

double ticks_to_price(Ticks ticks) noexcept {
  return static_cast<double>(ticks) / 100.0;
}

}  // namespace orvane
