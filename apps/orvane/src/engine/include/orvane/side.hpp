#pragma once

#include <cstdint>

namespace orvane {

/// Side of an order. A Buy matches against the asks and rests among the bids; a Sell the reverse.
enum class Side : std::uint8_t { Buy = 0, Sell = 1 };

}  // namespace orvane
