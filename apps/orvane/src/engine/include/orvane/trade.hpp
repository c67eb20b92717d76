#pragma once

#include <cstdint>

#include "orvane/symbol.hpp"

namespace orvane {

/// One fill between the incoming order and one resting order.
struct Trade {
  Symbol symbol;                    ///< the book's symbol (own copy)
  std::uint64_t trade_id = 0;       ///< taken from the book's next_trade_id
  std::uint64_t buy_order_id = 0;   ///< the Buy order of the fill, aggressor or resting
  std::uint64_t sell_order_id = 0;  ///< the Sell order of the fill
  double price = 0.0;               ///< the resting order's own price
  std::uint64_t latency_ns = 0;     ///< from the start of the submission to this fill
  std::uint32_t quantity = 0;       ///< filled quantity, at least 1

  friend bool operator==(const Trade&, const Trade&) = default;
};

}  // namespace orvane
