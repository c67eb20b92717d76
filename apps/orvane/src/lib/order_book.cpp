// The order book and its matching walk.
//
// Storage. Each side is a Ladder: a B+-tree of price levels keyed so that the best level comes
// last, with the leaf of the best levels kept at hand. Matching starts at the best level and
// removes levels only there, and most orders rest at or near the best price, so the common paths
// touch one leaf and no inner node; an order resting anywhere else costs one descent of a
// shallow tree, which keeps every submission at O(log levels + fills) however wide the book.
// A level holds its first order inline and later ones in a queue of blocks that grow with the
// level, so a one-order level costs one 64-byte tree slot and a long level fills at its head in
// O(1). Tree nodes and order blocks of both sides come from one pool per book, which reuses
// them and gives idle memory back to the system. Each ladder keeps its order total as orders
// rest and leave, so the depth queries read a number.
//
// The walk: visit the opposite levels from the best price while they are within the limit and
// quantity remains; within a level fill from the oldest order on. Structural changes are deferred:
// the filled orders of a level (always its oldest ones) are removed after that level's visit, and
// the emptied levels (always the best ones) after the whole walk. A remainder then rests at the
// order's own limit.
#include "orvane/order_book.hpp"

#include <algorithm>
#include <utility>

#include "orvane/checked.hpp"
#include "orvane/clock.hpp"
#include "orvane/price.hpp"

namespace orvane {
namespace {

double best_price(const Ladder& ladder) noexcept {
  return ladder.empty() ? 0.0 : ticks_to_price(ladder.best_ticks());
}

}  // namespace

OrderBook::OrderBook(std::string_view book_symbol) : symbol(book_symbol) {}

double OrderBook::best_bid() const noexcept {
  return best_price(bids);
}
double OrderBook::best_ask() const noexcept {
  return best_price(asks);
}
std::size_t OrderBook::total_bid_orders() const noexcept {
  return bids.order_count();
}
std::size_t OrderBook::total_ask_orders() const noexcept {
  return asks.order_count();
}
double OrderBook::spread() const noexcept {
  return best_ask() - best_bid();
}

SubmitResult OrderBook::submit_order(Side side, double price, std::uint32_t quantity) {
  const Ticks ticks = price_to_ticks(price);
  const MonotonicInstant start = monotonic_now();
  const std::uint64_t id = next_order_id;
  next_order_id = checked_add(next_order_id, std::uint64_t{1});

  const bool buying = side == Side::Buy;
  Ladder& opposite = buying ? asks : bids;
  Ladder& own = buying ? bids : asks;
  std::uint32_t remaining = quantity;
  // Built member by member, the fields known up front before the walk: initialised as one
  // aggregate, the result would be cleared in bulk on every call.
  SubmitResult result;
  Order& order = result.order;
  order.id = id;
  order.price = price;
  order.side = side;
  order.symbol = symbol;
  TradeList& trades = result.trades;
  std::size_t emptied_levels = 0;

  for (LadderLevel& level : opposite.by_priority()) {
    if (opposite.is_beyond(level.ticks, ticks) || remaining == 0) break;
    std::size_t filled_orders = 0;
    for (RestingOrder& resting : level.orders) {
      const std::uint32_t fill = std::min(resting.quantity, remaining);
      resting.quantity -= fill;
      Trade& trade = trades.emplace_back();
      trade.symbol = symbol;
      trade.trade_id = next_trade_id;
      trade.buy_order_id = buying ? id : resting.id;
      trade.sell_order_id = buying ? resting.id : id;
      trade.price = resting.price;
      trade.quantity = fill;
      trade.latency_ns = elapsed_ns(start, monotonic_now());
      next_trade_id = checked_add(next_trade_id, std::uint64_t{1});
      if (resting.quantity == 0) ++filled_orders;
      remaining -= fill;
      if (remaining == 0) break;
    }
    if (filled_orders > 0) opposite.remove_front(level, filled_orders, storage);
    if (level.orders.empty()) ++emptied_levels;
  }
  if (emptied_levels > 0) opposite.remove_best_levels(emptied_levels, storage);

  const std::int64_t timestamp = wall_clock_timestamp_ns();
  if (remaining > 0) own.rest(ticks, RestingOrder{id, price, timestamp, remaining}, storage);
  order.timestamp = timestamp;
  order.quantity = remaining;
  keep_storage_dense();
  return result;
}

}  // namespace orvane
