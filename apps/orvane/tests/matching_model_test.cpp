// The engine against a deliberately plain model of the matching rules: a list of resting orders
// in arrival order, scanned in full for the best counterparty at every fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "book_checks.hpp"
#include "orvane/order_book.hpp"

namespace orvane {
namespace {

using testing::book_snapshot;
using testing::book_violation;
using testing::RestingEntry;

// What one fill is compared on: both order ids, the trade id, the price and the quantity. Equality
// is memberwise, so the price is compared with ==, not by its bits.
struct ModelFill {
  std::uint64_t trade_id;
  std::uint64_t buy_order_id;
  std::uint64_t sell_order_id;
  double price;
  std::uint32_t quantity;

  friend bool operator==(const ModelFill&, const ModelFill&) = default;
};

// Keeps the price as submitted beside its tick value. Ticks alone decide crossing and priority,
// while the submitted price is what a fill reports, so two orders with different prices but equal
// ticks compete by age.
struct ModelOrder {
  std::uint64_t id;
  Side side;
  double price;
  Ticks ticks;
  std::uint32_t quantity;
};

// Orders are only appended to resting_ and erased in place, so a lower index always means an older
// order. best_counterparty relies on this for time priority, and submit never leaves an order of
// quantity 0 in the list.
class ReferenceBook {
 public:
  struct Result {
    std::uint64_t id;
    std::uint32_t remaining;
    std::vector<ModelFill> fills;
  };

  Result submit(Side side, double price, std::uint32_t quantity) {
    const Ticks ticks = price_to_ticks(price);
    // The id is used up before any matching, so an order of quantity 0 still takes one, although
    // it skips the loop and never rests.
    Result result{next_order_id_++, quantity, {}};
    while (result.remaining > 0) {
      const std::optional<std::size_t> match = best_counterparty(side, ticks);
      if (!match) break;
      ModelOrder& resting = resting_[*match];
      // A buy of 10 that meets sells of 4 and then 8 fills 4, then 6; the second sell stays with
      // 2. Each pass uses up the incoming order or removes a resting one, so the loop ends.
      const std::uint32_t fill = std::min(resting.quantity, result.remaining);
      const bool buying = side == Side::Buy;
      // The trade is at the resting order's price, whichever side came in, and trade ids run on
      // across submissions.
      result.fills.push_back({next_trade_id_++, buying ? result.id : resting.id,
                              buying ? resting.id : result.id, resting.price, fill});
      resting.quantity -= fill;
      result.remaining -= fill;
      // The erase comes last because it invalidates `resting`. It also keeps the others in arrival
      // order, which swapping in the last element would not.
      if (resting.quantity == 0) resting_.erase(resting_.begin() + static_cast<long>(*match));
    }
    if (result.remaining > 0) resting_.push_back({result.id, side, price, ticks, result.remaining});
    return result;
  }

  // Bids from the highest price, then asks from the lowest; oldest first within a price.
  [[nodiscard]] std::vector<RestingEntry> snapshot() const {
    // Sorts a copy, since reordering resting_ itself would break the age order that matching
    // depends on.
    std::vector<ModelOrder> sorted = resting_;
    std::ranges::stable_sort(sorted, [](const ModelOrder& a, const ModelOrder& b) {
      if (a.side != b.side) return a.side == Side::Buy;
      if (a.ticks != b.ticks) return a.side == Side::Buy ? a.ticks > b.ticks : a.ticks < b.ticks;
      return a.id < b.id;
    });
    std::vector<RestingEntry> out;
    // The model has no clock, so it writes timestamp 0; the engine's entries go through
    // without_timestamps before the comparison.
    for (const ModelOrder& o : sorted)
      out.push_back({o.side, o.ticks, {o.id, o.price, 0, o.quantity}});
    return out;
  }

  // Summed in 64 bits, because a single order can already hold the largest 32-bit quantity.
  [[nodiscard]] std::uint64_t resting_quantity() const {
    std::uint64_t total = 0;
    for (const ModelOrder& o : resting_)
      total += o.quantity;
    return total;
  }

 private:
  // The resting order of the other side that trades first with a limit of `ticks`, if any.
  [[nodiscard]] std::optional<std::size_t> best_counterparty(Side side, Ticks ticks) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < resting_.size(); ++i) {
      const ModelOrder& o = resting_[i];
      if (o.side == side) continue;
      // Equal ticks cross: a buy takes asks at or below its limit, a sell takes bids at or above
      // it.
      const bool crosses = side == Side::Buy ? o.ticks <= ticks : o.ticks >= ticks;
      if (!crosses) continue;
      if (!best) {
        best = i;
        continue;
      }
      const ModelOrder& b = resting_[*best];
      const bool better = side == Side::Buy ? o.ticks < b.ticks : o.ticks > b.ticks;
      if (better) best = i;  // equal prices keep the earlier (older) order
    }
    return best;
  }

  std::vector<ModelOrder> resting_;
  std::uint64_t next_order_id_ = 1;
  std::uint64_t next_trade_id_ = 1;
};

// Prices mostly within a few ticks of a mid price, with sub-tick noise and the odd extreme.
double random_price(std::mt19937_64& rng) {
  // One roll in a hundred goes to each of the five odd prices, 15 to a price with sub-tick noise
  // and 80 to a whole tick between 999.80 and 1000.20.
  const std::uint64_t roll = rng() % 100;
  if (roll == 0) return std::nan("");
  // A draw of 0 gives negative zero here, which == cannot tell from 0.0.
  if (roll == 1) return -1.0 * static_cast<double>(rng() % 1000);
  if (roll == 2) return 0.0;
  if (roll == 3) return 1e300;
  if (roll == 4) return 0.004;
  // The cast to int comes before the subtraction, as an unsigned draw below 20 would wrap round to
  // a huge value.
  const double ticks_from_mid = static_cast<double>(static_cast<int>(rng() % 41) - 20);
  double price = 1000.0 + ticks_from_mid * 0.01;
  if (roll < 20) price += static_cast<double>(rng() % 100) * 0.0001;  // sub-tick
  return price;
}

// Of 200 rolls, one gives 0, one the 32-bit maximum, 18 a quantity up to 4999 and the other 180 a
// quantity from 1 to 20. The small ones make partial and multiple fills common.
std::uint32_t random_quantity(std::mt19937_64& rng) {
  const std::uint64_t roll = rng() % 200;
  if (roll == 0) return 0;
  if (roll == 1) return std::numeric_limits<std::uint32_t>::max();
  if (roll < 20) return static_cast<std::uint32_t>(rng() % 5000);
  return static_cast<std::uint32_t>(1 + rng() % 20);
}

std::vector<RestingEntry> without_timestamps(std::vector<RestingEntry> entries) {
  for (RestingEntry& e : entries)
    e.order.timestamp = 0;
  return entries;
}

// Compares bits, so a NaN handed back unchanged counts as equal, and 0.0 differs from -0.0.
bool same_price(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The depth queries read off the model's resting orders.
void expect_depth_matches(const OrderBook& book, const std::vector<RestingEntry>& resting) {
  // Needs the order snapshot() gives, bids before asks: the position of the first ask is then the
  // number of bids. Without asks, find returns the end and every entry is a bid.
  const auto first_ask = std::ranges::find(resting, Side::Sell, &RestingEntry::side);
  const auto bid_count = static_cast<std::size_t>(first_ask - resting.begin());
  // An empty side reads as 0.0, and the spread is still the plain difference: with a best bid of
  // 1000.00 and no asks, -1000.00 is expected.
  const double best_bid = bid_count > 0 ? ticks_to_price(resting.front().key) : 0.0;
  const double best_ask = first_ask != resting.end() ? ticks_to_price(first_ask->key) : 0.0;
  EXPECT_EQ(book.best_bid(), best_bid);
  EXPECT_EQ(book.best_ask(), best_ask);
  EXPECT_EQ(book.spread(), best_ask - best_bid);
  EXPECT_EQ(book.total_bid_orders(), bid_count);
  EXPECT_EQ(book.total_ask_orders(), resting.size() - bid_count);
}

TEST(MatchingModel, EngineAgreesWithTheReferenceAfterEverySubmission) {
  for (const std::uint64_t seed : {1ULL, 42ULL, 2024ULL, 987654321ULL}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    OrderBook book("SEED");
    ReferenceBook model;
    std::uint64_t submitted = 0;
    std::uint64_t filled = 0;
    for (int step = 0; step < 5000; ++step) {
      // Side, price and quantity are drawn in separate statements, which fixes the order of the
      // draws and lets a seed replay the same run.
      const Side side = rng() % 2 == 0 ? Side::Buy : Side::Sell;
      const double price = random_price(rng);
      const std::uint32_t quantity = random_quantity(rng);
      const SubmitResult got = book.submit_order(side, price, quantity);
      const ReferenceBook::Result want = model.submit(side, price, quantity);

      ASSERT_EQ(got.order.id, want.id) << "step " << step;
      ASSERT_EQ(got.order.quantity, want.remaining) << "step " << step;
      ASSERT_TRUE(same_price(got.order.price, price));
      ASSERT_EQ(got.order.side, side);
      ASSERT_EQ(got.trades.size(), want.fills.size()) << "step " << step;
      std::uint64_t traded = 0;
      for (std::size_t i = 0; i < got.trades.size(); ++i) {
        const Trade& t = got.trades[i];
        ASSERT_EQ((ModelFill{t.trade_id, t.buy_order_id, t.sell_order_id, t.price, t.quantity}),
                  want.fills[i])
            << "step " << step << " fill " << i;
        ASSERT_EQ(t.symbol, "SEED");
        ASSERT_GE(t.quantity, 1U);
        traded += t.quantity;
      }
      ASSERT_EQ(traded + got.order.quantity, quantity) << "quantity is conserved";
      ASSERT_EQ(book_violation(book), "") << "step " << step;
      const std::vector<RestingEntry> expected = model.snapshot();
      ASSERT_EQ(without_timestamps(book_snapshot(book)), expected) << "step " << step;
      expect_depth_matches(book, expected);

      submitted += quantity;
      // A resting sell of 4 met by a buy of 10 makes 14 submitted and 4 traded, so 8 filled; the 6
      // left resting bring the sum back to 14.
      filled += 2 * traded;  // both sides of each fill leave the book's open quantity
    }
    std::uint64_t resting = 0;
    for (const RestingEntry& e : book_snapshot(book))
      resting += e.order.quantity;
    EXPECT_EQ(resting, model.resting_quantity());
    EXPECT_EQ(resting + filled, submitted) << "open quantity is what was submitted less fills";
    EXPECT_EQ(book.total_bid_orders() + book.total_ask_orders(), book_snapshot(book).size());
  }
}

}  // namespace
}  // namespace orvane
