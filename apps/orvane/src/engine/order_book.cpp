// OrderBook: the depth queries and submit_order, the matching walk. How a side stores its levels
// and orders is its own header's business: ladder.hpp, price_level.hpp, detail/block_pool.hpp.
//
// A submission either completes or, when memory runs out, throws std::bad_alloc and leaves the
// book exactly as it was, id counters included. Memory is asked for by the trade list as it grows,
// by the copies of a symbol too long to be held inline, and by the storage when a remainder rests;
// so every change to the book waits until the last of those has succeeded:
//   1. The walk visits the opposite levels from the best price while they are within the limit
//      and quantity remains, within a level from the oldest order on, and builds the trades. It
//      only reads the book, recording what it takes: the best levels wholly taken, then the oldest
//      orders wholly taken from the level where it stopped and the partial fill of the next one.
//   2. A remainder rests at the order's own limit, which either completes or throws leaving its
//      ladder unchanged; the opposite side is not touched yet.
//   3. The order id counter moves on. When the walk took anything, what it took comes off the
//      opposite side, which only gives storage back, and the trade id counter moves on. Last the
//      storage upkeep runs (OrderBook::keep_storage_dense), and the trade list gives back room
//      its fills do not need (TradeList::shed_spare_room); neither can fail.
#include "orvane/order_book.hpp"

#include <algorithm>
#include <utility>

#include "orvane/base/checked.hpp"
#include "orvane/base/clock.hpp"
#include "orvane/price.hpp"

namespace orvane {
namespace {

double best_price(const Ladder& ladder) noexcept {
  return ladder.empty() ? 0.0 : ticks_to_price(ladder.best_ticks());
}

}  // namespace

// What a submission takes from the opposite side, as the walk records it.
struct OrderBook::Take {
  std::size_t levels = 0;              // best levels wholly taken
  std::size_t level_orders = 0;        // the orders they held
  std::size_t levels_with_blocks = 0;  // the best levels down to the last of them holding blocks
  LadderLevel* stopped_in = nullptr;   // the level where the walk stopped short of its end, if any
  std::size_t orders = 0;              // the oldest orders of stopped_in wholly taken
  RestingOrder* partial = nullptr;     // the order of stopped_in after them, partly filled, if any
  std::uint32_t partial_left = 0;      // what remains of it
};

// Takes `take` off `side`: the orders taken from the level where the walk stopped, then the
// levels it took whole. Storage only goes back to the pool.
void OrderBook::take_off(Ladder& side, const Take& take) noexcept {
  if (take.partial != nullptr) take.partial->quantity = take.partial_left;
  // Before the whole levels leave: their leaving may move the leaf that holds stopped_in.
  if (take.orders > 0) side.remove_front(*take.stopped_in, take.orders, storage_);
  if (take.levels > 0)
    side.remove_best_levels(take.levels, take.level_orders, take.levels_with_blocks, storage_);
}

// The record's size is part of what the header promises a book costs.
static_assert(sizeof(void*) != 8 || sizeof(OrderBook) == 152);

OrderBook::OrderBook(std::string_view book_symbol) : symbol(book_symbol) {}

OrderBook& OrderBook::operator=(OrderBook&& other) noexcept {
  if (this != &other) {
    release_storage();
    symbol = std::move(other.symbol);
    bids = std::move(other.bids);
    asks = std::move(other.asks);
    next_order_id = other.next_order_id;
    next_trade_id = other.next_trade_id;
    storage_ = std::move(other.storage_);
  }
  return *this;
}

void OrderBook::release_storage() noexcept {
  // Slab blocks need no walk: the slabs go with the pool.
  if (storage_.heap_bytes() == 0) return;
  bids.release_storage(storage_);
  asks.release_storage(storage_);
}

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
  // Before the clock read, so that the misses of a book not used for a while overlap its wait.
  bids.prefetch_best_leaf();
  asks.prefetch_best_leaf();
  const bool buying = side == Side::Buy;
  Ladder& opposite = buying ? asks : bids;
  Ladder& own = buying ? bids : asks;
  // An order behind the first level of its own side's best leaf trades with nothing and rests:
  // its leaf is found and asked for now, so that it comes while the clocks are read.
  auto* const deep_leaf = own.deep_leaf_for(ticks);
  const base::MonotonicInstant start = base::monotonic_now();
  const std::uint64_t id = next_order_id;
  const std::uint64_t following_order_id = base::checked_add(next_order_id, std::uint64_t{1});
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
  std::uint64_t trade_id = next_trade_id;
  Take take;

  // An order that trades with nothing reads none of the opposite side's nodes.
  if (opposite.reaches(ticks)) {
    for (LadderLevel& level : opposite.levels_best_first()) {
      if (opposite.is_beyond(level.ticks, ticks) || remaining == 0) break;
      std::size_t taken = 0;
      PriceLevel::Iterator at = level.orders.begin();
      for (; at != level.orders.end() && remaining > 0; ++at) {
        const RestingOrder& resting = *at;
        const std::uint32_t fill = std::min(resting.quantity, remaining);
        Trade& trade = trades.append_blank();
        trade.symbol = symbol;
        trade.trade_id = trade_id;
        trade.buy_order_id = buying ? id : resting.id;
        trade.sell_order_id = buying ? resting.id : id;
        trade.price = resting.price;
        trade.quantity = fill;
        trade.latency_ns = base::elapsed_ns(start, base::monotonic_now());
        trade_id = base::checked_add(trade_id, std::uint64_t{1});
        remaining -= fill;
        if (fill < resting.quantity) {
          take.partial = &*at;
          take.partial_left = resting.quantity - fill;
          break;
        }
        ++taken;
      }
      if (at != level.orders.end()) {
        take.stopped_in = &level;
        take.orders = taken;
        break;
      }
      take.level_orders += taken;
      // A level of one order holds it inline: leaving costs it no visit when no level behind
      // it holds blocks.
      if (level.orders.holds_blocks()) take.levels_with_blocks = take.levels + 1;
      ++take.levels;
    }
  }

  const std::int64_t timestamp = base::wall_clock_timestamp_ns();
  if (remaining > 0)
    own.rest(ticks, RestingOrder{id, price, timestamp, remaining}, deep_leaf, storage_);
  // Nothing below can fail: the submission is committed. Every fill took a trade id, so one
  // comparison tells whether anything was taken.
  next_order_id = following_order_id;
  order.timestamp = timestamp;
  order.quantity = remaining;
  if (trade_id != next_trade_id) {
    take_off(opposite, take);
    next_trade_id = trade_id;
  }
  // The book is whole again here; the upkeep, which must not fail, goes last.
  keep_storage_dense();
  trades.shed_spare_room();
  return result;
}

}  // namespace orvane
