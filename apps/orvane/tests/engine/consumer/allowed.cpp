// What an embedder may do with a book's ladders: read them. This file must compile; each file in
// misuse/ tries one thing the headers forbid and must not.
#include <cstddef>
#include <cstdint>

#include "orvane/order_book.hpp"

std::uint64_t read_depth(const orvane::OrderBook& book) {
  std::uint64_t sum = book.total_bid_orders() + book.total_ask_orders();
  sum += book.bids.level_count() + book.asks.order_count();
  for (const orvane::LadderLevel& level : book.bids.by_priority()) {
    sum += level.ticks;
    for (const orvane::RestingOrder& order : level.orders)
      sum += order.id + order.quantity;
    if (!level.orders.empty()) sum += level.orders.front().quantity;
  }
  return sum;
}

std::uint64_t trade_and_move(orvane::OrderBook book) {
  book.submit_order(orvane::Side::Sell, 10.0, 5);
  const orvane::SubmitResult result = book.submit_order(orvane::Side::Buy, 10.0, 2);
  orvane::OrderBook moved = std::move(book);
  return result.trades.size() + read_depth(moved);
}
