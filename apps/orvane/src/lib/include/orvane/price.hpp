#pragma once

#include <cstdint>

namespace orvane {

/// Integer price in units of 0.01 INR; the key of every price level.
using Ticks = std::uint64_t;

/// Converts an INR price to ticks: the product with 100.0 rounded half away from zero, then
/// saturated into the unsigned 64-bit range (NaN and negatives give 0, 2^64 and above give the
/// maximum). Never fails.
[[nodiscard]] Ticks price_to_ticks(double price) noexcept;

/// Converts ticks back to an INR price (ticks as a double, divided by 100.0). Not the inverse of
/// price_to_ticks: orders keep the price they were submitted with.
[[nodiscard]] double ticks_to_price(Ticks ticks) noexcept;

}  // namespace orvane
