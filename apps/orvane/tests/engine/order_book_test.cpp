#include "orvane/order_book.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "orvane/base/clock.hpp"
#include "orvane/internal/storage_access.hpp"
#include "support/book_checks.hpp"

namespace orvane {
namespace {

using detail::BlockPool;

using Access = internal::StorageAccess;

using test_support::book_snapshot;
using test_support::book_violation;
using test_support::RestingEntry;

// A trade without the parts that vary from run to run (latency) or never vary (symbol).
struct Fill {
  std::uint64_t trade_id;
  std::uint64_t buy_order_id;
  std::uint64_t sell_order_id;
  double price;
  std::uint32_t quantity;

  friend bool operator==(const Fill&, const Fill&) = default;
};

void PrintTo(const Fill& f, std::ostream* os) {
  *os << "#" << f.trade_id << " buy " << f.buy_order_id << " sell " << f.sell_order_id << " "
      << f.quantity << " @ " << f.price;
}

std::vector<Fill> fills_of(const SubmitResult& result) {
  std::vector<Fill> fills;
  for (const Trade& t : result.trades) {
    fills.push_back({t.trade_id, t.buy_order_id, t.sell_order_id, t.price, t.quantity});
  }
  return fills;
}

SubmitResult submit(OrderBook& book, Side side, double price, std::uint32_t quantity) {
  SubmitResult result = book.submit_order(side, price, quantity);
  EXPECT_EQ(book_violation(book), "");
  return result;
}

TEST(OrderBook, NewBookIsEmpty) {
  const OrderBook book("RELIANCE");
  EXPECT_EQ(book.symbol, "RELIANCE");
  EXPECT_EQ(book.best_bid(), 0.0);
  EXPECT_EQ(book.best_ask(), 0.0);
  EXPECT_EQ(book.total_bid_orders(), 0U);
  EXPECT_EQ(book.total_ask_orders(), 0U);
  EXPECT_EQ(book.spread(), 0.0);
  EXPECT_EQ(book.next_order_id, 1U);
  EXPECT_EQ(book.next_trade_id, 1U);
}

TEST(OrderBook, OneSidedBookSpreadCountsTheEmptySideAsZero) {
  OrderBook asks_only("X");
  submit(asks_only, Side::Sell, 2980.0, 10);
  EXPECT_EQ(asks_only.best_bid(), 0.0);
  EXPECT_EQ(asks_only.spread(), 2980.0);

  OrderBook bids_only("X");
  submit(bids_only, Side::Buy, 2975.0, 10);
  submit(bids_only, Side::Buy, 2975.0, 20);
  EXPECT_EQ(bids_only.spread(), -2975.0);
  EXPECT_EQ(bids_only.total_bid_orders(), 2U);  // two orders in one level count twice
  EXPECT_EQ(bids_only.bids.level_count(), 1U);
}

// The book of the scripted session: two asks and two bids that do not cross.
struct SeededBook : ::testing::Test {
  void SetUp() override {
    for (const auto& [side, price, quantity] :
         {std::tuple{Side::Sell, 2980.0, 250U}, std::tuple{Side::Sell, 2981.5, 500U},
          std::tuple{Side::Buy, 2975.0, 300U}, std::tuple{Side::Buy, 2974.0, 600U}}) {
      ASSERT_TRUE(submit(book, side, price, quantity).trades.empty());
    }
  }

  OrderBook book{"RELIANCE"};
};

TEST_F(SeededBook, AnswersTheDepthQueries) {
  EXPECT_EQ(book.best_bid(), 2975.0);
  EXPECT_EQ(book.best_ask(), 2980.0);
  EXPECT_EQ(book.total_bid_orders(), 2U);
  EXPECT_EQ(book.total_ask_orders(), 2U);
  EXPECT_EQ(book.spread(), 5.0);
  EXPECT_EQ(book.next_order_id, 5U);
  const std::vector<RestingEntry> expected = {{Side::Buy, 297500, {3, 2975.0, 0, 300}},
                                              {Side::Buy, 297400, {4, 2974.0, 0, 600}},
                                              {Side::Sell, 298000, {1, 2980.0, 0, 250}},
                                              {Side::Sell, 298150, {2, 2981.5, 0, 500}}};
  std::vector<RestingEntry> actual = book_snapshot(book);
  for (RestingEntry& entry : actual)
    entry.order.timestamp = 0;
  EXPECT_EQ(actual, expected);
}

TEST_F(SeededBook, PartialFillLeavesTheRestingOrderAtTheHead) {
  const SubmitResult result = submit(book, Side::Buy, 2980.0, 100);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 5, 1, 2980.0, 100}}));
  EXPECT_EQ(result.order.id, 5U);
  EXPECT_EQ(result.order.quantity, 0U);
  EXPECT_EQ(result.order.symbol, "RELIANCE");
  EXPECT_EQ(result.trades[0].symbol, "RELIANCE");
  EXPECT_EQ(book.best_ask(), 2980.0);
  EXPECT_EQ(
      book.asks.by_priority().front().orders.front(),
      (RestingOrder{1, 2980.0, book.asks.by_priority().front().orders.front().timestamp, 150}));
  EXPECT_EQ(book.total_bid_orders(), 2U);  // nothing rested
}

TEST_F(SeededBook, BuySweepsTwoLevelsAndRestsTheRemainderAtItsLimit) {
  const SubmitResult result = submit(book, Side::Buy, 2982.0, 800);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 5, 1, 2980.0, 250}, {2, 5, 2, 2981.5, 500}}));
  EXPECT_TRUE(book.asks.empty());
  EXPECT_EQ(result.order.quantity, 50U);
  EXPECT_EQ(book.best_bid(), 2982.0);
  EXPECT_EQ(book.best_ask(), 0.0);
  const LadderLevel& top = book.bids.by_priority().front();
  EXPECT_EQ(top.ticks, 298200U);
  EXPECT_EQ(top.orders.front(), (RestingOrder{5, 2982.0, result.order.timestamp, 50}));
}

TEST_F(SeededBook, SellSweepsTheBidsFromTheHighest) {
  const SubmitResult result = submit(book, Side::Sell, 2974.0, 1000);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 3, 5, 2975.0, 300}, {2, 4, 5, 2974.0, 600}}));
  EXPECT_TRUE(book.bids.empty());
  EXPECT_EQ(result.order.quantity, 100U);
  EXPECT_EQ(book.best_ask(), 2974.0);
  EXPECT_EQ(book.best_bid(), 0.0);
  EXPECT_EQ(book.total_ask_orders(), 3U);
}

TEST_F(SeededBook, LimitOneTickShortRestsWithoutTrading) {
  const SubmitResult result = submit(book, Side::Buy, 2979.99, 300);
  EXPECT_TRUE(result.trades.empty());
  EXPECT_EQ(result.order.quantity, 300U);
  EXPECT_EQ(book.bids.best_ticks(), 297999U);
  EXPECT_EQ(book.best_bid(), 2979.99);
}

TEST_F(SeededBook, QuantityZeroConsumesAnIdAndNothingElse) {
  const std::vector<RestingEntry> before = book_snapshot(book);
  const SubmitResult result = submit(book, Side::Buy, 1e300, 0);
  EXPECT_TRUE(result.trades.empty());
  EXPECT_EQ(result.order.id, 5U);
  EXPECT_EQ(result.order.quantity, 0U);
  EXPECT_EQ(book_snapshot(book), before);
  EXPECT_EQ(book.next_trade_id, 1U);
  EXPECT_EQ(submit(book, Side::Buy, 1.0, 1).order.id, 6U);
}

TEST_F(SeededBook, TradeIdsContinueAcrossSubmissions) {
  submit(book, Side::Buy, 2980.0, 100);
  const SubmitResult second = submit(book, Side::Buy, 2981.5, 200);
  EXPECT_EQ(fills_of(second), (std::vector<Fill>{{2, 6, 1, 2980.0, 150}, {3, 6, 2, 2981.5, 50}}));
  EXPECT_EQ(book.next_trade_id, 4U);
}

TEST_F(SeededBook, ZeroPriceSellMatchesEveryBidAndRestsAtKeyZero) {
  const SubmitResult result = submit(book, Side::Sell, 0.0, 1000);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 3, 5, 2975.0, 300}, {2, 4, 5, 2974.0, 600}}));
  EXPECT_EQ(book.asks.best_ticks(), 0U);
  EXPECT_EQ(book.best_ask(), 0.0);  // a level at key 0 reads like an empty side
  EXPECT_EQ(book.total_ask_orders(), 3U);
}

TEST_F(SeededBook, NegativeOrNanPriceSellsTradeAtTheBidsPrices) {
  for (const double price : {-5.0, std::nan("")}) {
    SCOPED_TRACE(price);
    OrderBook fresh("X");
    submit(fresh, Side::Buy, 10.0, 1);
    const SubmitResult result = submit(fresh, Side::Sell, price, 3);
    EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 1, 2, 10.0, 1}}));
    EXPECT_EQ(fresh.asks.best_ticks(), 0U);
    EXPECT_TRUE(std::isnan(price) ? std::isnan(result.order.price) : result.order.price == price);
  }
}

TEST_F(SeededBook, HugePriceBuyMatchesEveryAsk) {
  const SubmitResult result = submit(book, Side::Buy, 1.8446744073709552e17, 2000);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 5, 1, 2980.0, 250}, {2, 5, 2, 2981.5, 500}}));
  EXPECT_EQ(book.bids.best_ticks(), std::numeric_limits<Ticks>::max());
  EXPECT_EQ(result.order.quantity, 1250U);
}

TEST(OrderBook, TimePriorityWithinALevel) {
  OrderBook book("X");
  const std::uint64_t a = submit(book, Side::Sell, 2980.0, 100).order.id;
  const std::uint64_t b = submit(book, Side::Sell, 2980.0, 100).order.id;
  const SubmitResult result = submit(book, Side::Buy, 2980.0, 150);
  EXPECT_EQ(fills_of(result), (std::vector<Fill>{{1, 3, a, 2980.0, 100}, {2, 3, b, 2980.0, 50}}));
  ASSERT_EQ(book.total_ask_orders(), 1U);
  EXPECT_EQ(book.asks.by_priority().front().orders.front().id, b);
  EXPECT_EQ(book.asks.by_priority().front().orders.front().quantity, 50U);
}

TEST(OrderBook, SubTickPricesShareALevelAndTradeAtTheirOwnPrices) {
  OrderBook book("X");
  submit(book, Side::Sell, 2980.004, 10);
  submit(book, Side::Sell, 2980.001, 10);
  EXPECT_EQ(book.asks.level_count(), 1U);
  const SubmitResult result = submit(book, Side::Buy, 2980.0, 20);
  EXPECT_EQ(fills_of(result),
            (std::vector<Fill>{{1, 3, 1, 2980.004, 10}, {2, 3, 2, 2980.001, 10}}));
  EXPECT_TRUE(book.asks.empty());
}

TEST(OrderBook, ReturnedOrderCarriesTheSubmissionAndItsTimestamp) {
  OrderBook book("NIFTY50");
  const SubmitResult result = submit(book, Side::Sell, 24500.5, 5000);
  EXPECT_EQ(result.order.symbol, "NIFTY50");
  EXPECT_EQ(result.order.side, Side::Sell);
  EXPECT_EQ(result.order.price, 24500.5);
  EXPECT_EQ(result.order.quantity, 5000U);
  EXPECT_GT(result.order.timestamp, 0);
  EXPECT_EQ(book.asks.by_priority().front().orders.front().timestamp, result.order.timestamp);
}

TEST(OrderBook, LatenciesNeverDecreaseWithinASubmission) {
  OrderBook book("X");
  for (int i = 0; i < 50; ++i)
    submit(book, Side::Sell, 100.0 + i * 0.01, 1);
  const SubmitResult result = submit(book, Side::Buy, 101.0, 100);
  ASSERT_EQ(result.trades.size(), 50U);
  for (std::size_t i = 1; i < result.trades.size(); ++i) {
    EXPECT_LE(result.trades[i - 1].latency_ns, result.trades[i].latency_ns);
  }
}

TEST(OrderBook, LongLevelDrainsOneFillAtATimeInArrivalOrder) {
  // Long enough to span many storage blocks, and refilled so blocks are recycled.
  OrderBook book("X");
  for (std::uint32_t i = 0; i < 1000; ++i)
    submit(book, Side::Buy, 50.0, 1);
  for (std::uint32_t i = 0; i < 700; ++i) {
    const SubmitResult result = submit(book, Side::Sell, 50.0, 1);
    ASSERT_EQ(result.trades.size(), 1U);
    ASSERT_EQ(result.trades[0].buy_order_id, i + 1);
    if (i % 3 == 0) submit(book, Side::Buy, 50.0, 2);
  }
  EXPECT_EQ(book.total_bid_orders(), 300U + 234U);
  EXPECT_EQ(book.bids.by_priority().front().orders.front().id, 701U);
}

TEST(OrderBook, MovingABookKeepsItsOrders) {
  OrderBook original("X");
  for (int i = 0; i < 100; ++i)
    original.submit_order(Side::Sell, 10.0 + i, 5);
  const std::vector<RestingEntry> before = book_snapshot(original);
  OrderBook moved = std::move(original);
  EXPECT_EQ(book_snapshot(moved), before);
  EXPECT_EQ(moved.submit_order(Side::Buy, 10.0, 5).trades.size(), 1U);
  EXPECT_EQ(book_violation(moved), "");
}

TEST(OrderBook, MovingABookOntoItselfKeepsItsOrders) {
  OrderBook book("X");
  for (int i = 0; i < 100; ++i) {
    book.submit_order(Side::Sell, 10.0 + i, 5);
    book.submit_order(Side::Buy, 9.0 - i * 0.01, 5);
  }
  const std::vector<RestingEntry> before = book_snapshot(book);
  OrderBook& alias = book;
  book = std::move(alias);
  EXPECT_EQ(book_snapshot(book), before);
  EXPECT_EQ(book.total_ask_orders(), 100U);
  EXPECT_EQ(book.next_order_id, 201U);
  EXPECT_EQ(book.submit_order(Side::Buy, 10.0, 5).trades.size(), 1U);
  EXPECT_EQ(book_violation(book), "");
}

TEST(OrderBook, SweptSideGivesItsStorageBack) {
  // One order a level on a wide book, then one sell that takes them all.
  OrderBook book("X");
  constexpr std::uint32_t kLevels = 50'000;
  for (std::uint32_t i = 0; i < kLevels; ++i)
    book.submit_order(Side::Buy, 100.0 + i * 0.01, 2);
  book.submit_order(Side::Buy, 50.0, 2);  // a second order on one level takes a block
  book.submit_order(Side::Buy, 50.0, 2);
  const std::size_t peak_slabs = Access::storage(book).slabs_in_use();
  EXPECT_GT(peak_slabs, 40U);
  const SubmitResult sweep = book.submit_order(Side::Sell, 0.0, 2 * (kLevels + 2));
  EXPECT_EQ(sweep.trades.size(), kLevels + 2);
  EXPECT_EQ(book.total_bid_orders(), 0U);
  // Back on the heap, the slabs unmapped: an emptied book holds nothing.
  EXPECT_FALSE(Access::storage(book).uses_slabs());
  EXPECT_EQ(Access::storage(book).mapped_bytes(), 0U);
  EXPECT_EQ(book.storage_bytes(), 0U);
  EXPECT_EQ(book_violation(book), "");
}

// A taker empties levels of one order, held inline, and levels whose later orders sit in blocks,
// in any mix, and stops anywhere, a partial fill included: the levels it empties give back every
// block, and the level where it stops keeps the rest of its orders.
TEST(OrderBook, TakersGiveBackTheBlocksOfEveryLevelTheyEmpty) {
  // Orders a bid level, best first; each order rests 2.
  const std::vector<std::vector<std::uint32_t>> shapes = {
      {1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}, {2, 2, 2}, {1, 6, 1, 6, 1}, {20, 1, 1}};
  for (const std::vector<std::uint32_t>& shape : shapes) {
    std::uint32_t orders = 0;
    for (const std::uint32_t level_orders : shape)
      orders += level_orders;
    for (std::uint32_t taken = 0; taken <= 2 * orders; ++taken) {
      SCOPED_TRACE(::testing::Message() << "levels of " << ::testing::PrintToString(shape)
                                        << " orders, " << taken << " taken");
      OrderBook book("X");
      for (std::size_t level = 0; level < shape.size(); ++level) {
        for (std::uint32_t k = 0; k < shape[level]; ++k)
          book.submit_order(Side::Buy, 100.0 - static_cast<double>(level), 2);
      }
      // What stays: the orders past the taken quantity, one of them partly filled when it is odd.
      std::size_t levels_left = 0;
      std::uint32_t before = 0;
      for (const std::uint32_t level_orders : shape) {
        before += 2 * level_orders;
        if (before > taken) ++levels_left;
      }
      book.submit_order(Side::Sell, 1.0, taken);
      EXPECT_EQ(book.total_bid_orders(), orders - taken / 2);
      EXPECT_EQ(book.bids.level_count(), levels_left);
      EXPECT_EQ(book_violation(book), "");
      book.submit_order(Side::Sell, 1.0, 2 * orders - taken);
      EXPECT_EQ(book.total_bid_orders(), 0U);
      EXPECT_EQ(book.storage_bytes(), 0U);
    }
  }
}

// Memory follows what rests. A book is built in some order, then its best levels are swept by
// one order; the resident storage must then be within the pool's bound of what is left, however
// the remaining levels' nodes and blocks lie scattered over the slabs.
struct SweepCase {
  const char* name;
  std::uint64_t levels;
  std::uint32_t orders_per_level;
  bool random_order;     // else rising prices, each a new best bid
  bool interleave_asks;  // an ask level of as many orders is built beside each bid level
  std::uint64_t bid_levels_left;
};

constexpr std::array<SweepCase, 6> kSweepCases = {{
    {"random, best 90% swept", 100'000, 2, true, false, 10'000},
    {"random, 40 orders a level in six blocks, best 90% swept", 5'000, 40, true, false, 500},
    {"rising, best 90% swept", 100'000, 2, false, false, 10'000},
    {"random, 98 levels left", 100'000, 2, true, false, 98},
    {"random, 5 orders a level, half swept", 40'000, 5, true, false, 20'000},
    {"asks beside every bid, all asks swept", 50'000, 2, true, true, 50'000},
}};

// Bytes of the order blocks of a level of `orders` orders appended one by one: the first order
// inline, then blocks of 1, 3, 7 ... orders.
std::size_t appended_block_bytes(std::size_t orders) {
  std::size_t bytes = 0;
  std::size_t held = 1;
  for (std::size_t size_class = 0; held < orders; ++size_class) {
    held += detail::OrderBlock::capacity_of(size_class);
    bytes += BlockPool::block_bytes(size_class);
  }
  return bytes;
}

TEST(OrderBookStorage, FollowsWhatRestsAfterSweeps) {
  for (const SweepCase& c : kSweepCases) {
    SCOPED_TRACE(c.name);
    OrderBook book("X");
    std::vector<std::uint64_t> ticks(c.levels);
    for (std::uint64_t n = 0; n < c.levels; ++n)
      ticks[n] = 100'000 + n;
    if (c.random_order) std::ranges::shuffle(ticks, std::mt19937_64(3));
    const std::uint64_t ask_base = 100'000 + c.levels + 10;
    for (const std::uint64_t t : ticks) {
      for (std::uint32_t k = 0; k < c.orders_per_level; ++k) {
        book.submit_order(Side::Buy, static_cast<double>(t) / 100.0, 1);
        if (c.interleave_asks) {
          book.submit_order(Side::Sell, static_cast<double>(ask_base + t) / 100.0, 1);
        }
      }
    }
    std::vector<RestingEntry> expected = book_snapshot(book);
    // Bids come first, best first: the swept ones lead; asks, when swept, trail.
    const std::uint64_t swept_bids = c.levels - c.bid_levels_left;
    if (c.interleave_asks) {
      // A buy for every ask at the highest ask's price takes the asks and leaves the bids.
      book.submit_order(Side::Buy, static_cast<double>(ask_base + 100'000 + c.levels) / 100.0,
                        static_cast<std::uint32_t>(c.levels * c.orders_per_level));
      expected.resize(c.levels * c.orders_per_level);
    } else {
      const double limit = static_cast<double>(100'000 + c.bid_levels_left) / 100.0;
      book.submit_order(Side::Sell, limit,
                        static_cast<std::uint32_t>(swept_bids * c.orders_per_level));
      expected.erase(expected.begin(),
                     expected.begin() + static_cast<long>(swept_bids * c.orders_per_level));
    }
    ASSERT_EQ(book_violation(book), "");
    ASSERT_EQ(book_snapshot(book), expected);

    // The pool's bound over what rests: tree slots of at most 131 bytes a level and the edge
    // nodes, and the level's blocks.
    const std::size_t levels = book.bids.level_count() + book.asks.level_count();
    const std::size_t live = levels * (131 + appended_block_bytes(c.orders_per_level)) +
                             std::size_t{2} * (2 + 2 * 6) * 2048;
    EXPECT_LE(book.storage_bytes(), 3 * live + (std::size_t{3} << 19)) << levels << " levels";

    // Each level left, its blocks perhaps moved, takes one more order at its end.
    std::vector<RestingEntry> appended;
    for (std::size_t at = 0; at < expected.size();) {
      const RestingEntry& first = expected[at];
      while (at < expected.size() && expected[at].side == first.side &&
             expected[at].key == first.key)
        appended.push_back(expected[at++]);
      const SubmitResult added = book.submit_order(first.side, first.order.price, 1);
      ASSERT_TRUE(added.trades.empty());
      appended.push_back(
          {first.side, first.key,
           RestingOrder{added.order.id, first.order.price, added.order.timestamp, 1}});
    }
    ASSERT_EQ(book_violation(book), "");
    ASSERT_EQ(book_snapshot(book), appended);

    // Quoting the swept side again from the best outward keeps the book whole.
    for (std::uint64_t n = 0; n < 2000; ++n)
      book.submit_order(Side::Buy, static_cast<double>(ask_base - 1 - n) / 100.0, 1);
    ASSERT_EQ(book_violation(book), "");
    EXPECT_EQ(Access::structure_violation(book.bids), "");
  }
}

// A fill's latency runs from the start of its submission to the fill, so every one lies within
// the call measured around it, and the clock has moved by the last of many fills.
TEST(OrderBookLatency, FillLatenciesLieWithinTheirSubmission) {
  constexpr std::uint32_t kLevels = 1000;
  OrderBook book("X");
  for (std::uint32_t i = 0; i < kLevels; ++i)
    book.submit_order(Side::Sell, 100.0 + i * 0.01, 1);
  const base::MonotonicInstant before = base::monotonic_now();
  const SubmitResult result = book.submit_order(Side::Buy, 200.0, kLevels);
  const std::uint64_t call_ns = base::elapsed_ns(before, base::monotonic_now());
  ASSERT_EQ(result.trades.size(), kLevels);
  EXPECT_GT(result.trades.back().latency_ns, 0U);
  for (const Trade& trade : result.trades)
    EXPECT_LE(trade.latency_ns, call_ns);
}

}  // namespace
}  // namespace orvane
