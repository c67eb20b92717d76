#pragma once

#include <cstdint>

#include "orvane/side.hpp"
#include "orvane/symbol.hpp"

namespace orvane {

/// One submitted order, as handed back by OrderBook::submit_order.
struct Order {
  Symbol symbol;         ///< the book's symbol (own copy)
  std::uint64_t id = 0;  ///< taken from the book's next_order_id
  double price = 0.0;    ///< limit price in INR exactly as submitted
  std::int64_t timestamp =
      0;  ///< UTC ns since the Unix epoch, read after matching; 0 if it overflows
  std::uint32_t quantity = 0;  ///< open quantity: the part not filled
  Side side = Side::Buy;

  friend bool operator==(const Order&, const Order&) = default;
};

}  // namespace orvane
