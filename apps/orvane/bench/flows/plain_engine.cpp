/*
 * Matches each incoming order against the opposite ladder, best price first and oldest order first
 * within a price, then rests what is left on its own side. Both ladders are maps in ascending
 * ticks, so asks are walked from the front and bids from the back. Emptied levels are erased
 * before a submission returns, which lets the best prices be read straight off the ends of the
 * maps.
 */
#include "flows/plain_engine.hpp"

#include <algorithm>

#include "orvane/base/checked.hpp"
#include "orvane/base/clock.hpp"

namespace orvane::flows {
namespace {

std::size_t count_orders(const std::map<Ticks, PlainBook::Level>& ladder) {
  std::size_t total = 0;
  for (const auto& [ticks, level] : ladder)
    total = base::checked_add(total, level.size());
  return total;
}

}  // namespace

PlainBook::Result PlainBook::submit_order(Side side, double price, std::uint32_t quantity) {
  const Ticks ticks = price_to_ticks(price);
  const base::MonotonicInstant start = base::monotonic_now();
  const std::uint64_t id = next_order_id;
  next_order_id = base::checked_add(next_order_id, std::uint64_t{1});
  const bool buying = side == Side::Buy;
  std::uint32_t remaining = quantity;
  std::vector<Trade> trades;
  std::vector<Ticks> emptied;
  // Fills one level from its head: an incoming 5 against orders of 3 and 4 takes 3, then 2, and
  // leaves 2 at the head.
  const auto visit = [&](Ticks key, Level& level) {
    std::vector<std::size_t> filled;
    for (std::size_t i = 0; i < level.size() && remaining > 0; ++i) {
      Order& resting = level[i];
      const std::uint32_t fill = std::min(resting.quantity, remaining);
      resting.quantity -= fill;
      trades.push_back(Trade{symbol, next_trade_id, buying ? id : resting.id,
                             buying ? resting.id : id, resting.price,
                             base::elapsed_ns(start, base::monotonic_now()), fill});
      next_trade_id = base::checked_add(next_trade_id, std::uint64_t{1});
      if (resting.quantity == 0) filled.push_back(i);
      remaining -= fill;
    }
    // From the highest index down, so that the indexes still to be erased stay valid.
    for (auto it = filled.rbegin(); it != filled.rend(); ++it)
      level.erase(level.begin() + static_cast<std::ptrdiff_t>(*it));
    // Only noted here: the walk below still holds an iterator to this level.
    if (level.empty()) emptied.push_back(key);
  };
  if (buying) {
    for (auto& [key, level] : asks) {
      if (key > ticks || remaining == 0) break;
      visit(key, level);
    }
  } else {
    for (auto it = bids.rbegin(); it != bids.rend(); ++it) {
      if (it->first < ticks || remaining == 0) break;
      visit(it->first, it->second);
    }
  }
  auto& opposite = buying ? asks : bids;
  for (const Ticks key : emptied)
    opposite.erase(key);
  const std::int64_t timestamp = base::wall_clock_timestamp_ns();
  // A remainder means no opposite level is left within the limit, so resting it cannot cross the
  // book.
  if (remaining > 0) {
    (buying ? bids : asks)[ticks].push_back(Order{symbol, id, price, timestamp, remaining, side});
  }
  return Result{Order{symbol, id, price, timestamp, remaining, side}, std::move(trades)};
}

double PlainBook::best_bid() const {
  return bids.empty() ? 0.0 : ticks_to_price(bids.rbegin()->first);
}
double PlainBook::best_ask() const {
  return asks.empty() ? 0.0 : ticks_to_price(asks.begin()->first);
}
std::size_t PlainBook::total_bid_orders() const {
  return count_orders(bids);
}
std::size_t PlainBook::total_ask_orders() const {
  return count_orders(asks);
}

}  // namespace orvane::flows
