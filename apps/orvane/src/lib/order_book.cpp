// The order book and its matching walk.
//
// Storage, and the figures behind each choice (bench/ and `orvane benchmark`, see
// docs/performance.md):
// - Each side is a Ladder: a flat array of price levels sorted from the worst price to the best,
//   so the walk starts at the back and emptied levels are popped off the end. Against a std::map
//   it is even with 16 levels and ahead with 250 and 3800 (49 against 60 ns and 77 against 81 ns
//   per rest-and-take); the best level is always one load away.
// - Each level is a queue of fixed-size blocks of 32-byte resting orders from the ladder's own
//   pool, which carves them in address order from growing regions on transparent huge pages and
//   recycles freed ones. A growing level never copies an order and a fill at the head costs the
//   same however long the level is (about 80 ns per fill at 1000 and at 100000 orders); the
//   benchmark's million orders take 650 page faults instead of 40000 and half the peak memory
//   of a vector-of-orders book.
// - The trade list keeps its first fill inline and symbols of up to 23 bytes copy as three words,
//   so a one-fill submission allocates nothing: it went from 1.5x to about 1.2x the cost of its
//   three clock reads. The result is filled member by member: initialising it as one aggregate
//   made GCC clear all 160 bytes with `rep stos` on every call, which cost more than that. The
//   order's fields known up front are set before the walk with the symbol last, so the compiler
//   drops the default zeroing they replace.
// - Each clock read waits for all the work before it, so between two reads the longest chain of
//   dependent steps costs the time, not the number of instructions: rounding to ticks by adding
//   one half (price.hpp) took a resting submission from 1.35x to 1.27x its clock reads.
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
  return ladder.empty() ? 0.0 : ticks_to_price(ladder.best_key());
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
  SubmitResult result;
  Order& order = result.order;
  order.id = id;
  order.price = price;
  order.side = side;
  order.symbol = symbol;
  TradeList& trades = result.trades;
  std::size_t emptied_levels = 0;

  for (LadderLevel& level : opposite.by_priority()) {
    if (opposite.is_beyond(level.key, ticks) || remaining == 0) break;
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
    if (filled_orders > 0) opposite.remove_front(level, filled_orders);
    if (level.orders.empty()) ++emptied_levels;
  }
  if (emptied_levels > 0) opposite.remove_best_levels(emptied_levels);

  const std::int64_t timestamp = wall_clock_timestamp_ns();
  if (remaining > 0) own.rest(ticks, RestingOrder{id, price, timestamp, remaining});
  order.timestamp = timestamp;
  order.quantity = remaining;
  return result;
}

}  // namespace orvane
