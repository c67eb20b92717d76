#pragma once

#include <array>
#include <limits>

namespace orvane::test_support {

/// Prices at the edges of the tick conversion, mixed into the random flows of the differential
/// test and the engine fuzzer: NaNs, signed zeros, negatives, infinities, values that saturate,
/// values one step either side of 2^64 ticks, and sub-tick and half-tick amounts.
inline constexpr std::array kEdgeCasePrices{
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    0.0,
    -0.0,
    -1.0,
    -1.0e300,
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(),
    1.0e300,
    std::numeric_limits<double>::max(),
    1.8446744073709552e17,
    1.8446744073709550e17,
    std::numeric_limits<double>::denorm_min(),
    0.004,
    0.005,
    1.005,
    0.125,
    -0.005,
};

}  // namespace orvane::test_support
