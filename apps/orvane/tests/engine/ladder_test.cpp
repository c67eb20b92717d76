#include "orvane/ladder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "orvane/block_pool.hpp"

namespace orvane {
namespace {

std::vector<Ticks> prices_of(const Ladder& ladder) {
  std::vector<Ticks> prices;
  for (const LadderLevel& level : ladder.by_priority())
    prices.push_back(level.ticks);
  return prices;
}

// The order in which prices are added: from either end, from the middle out, or at random.
enum class Arrival : std::uint8_t { Rising, Falling, Random, Alternating };

std::vector<Ticks> arrival_prices(Arrival arrival, std::size_t count) {
  std::vector<Ticks> prices;
  prices.reserve(count);
  for (std::size_t n = 0; n < count; ++n)
    prices.push_back(1000 + 3 * n);
  if (arrival == Arrival::Falling) std::ranges::reverse(prices);
  if (arrival == Arrival::Random) std::ranges::shuffle(prices, std::mt19937_64(5));
  if (arrival == Arrival::Alternating) {
    std::vector<Ticks> mixed;
    for (std::size_t low = 0, high = count; low < high;) {
      mixed.push_back(prices[low++]);
      if (low < high) mixed.push_back(prices[--high]);
    }
    prices = mixed;
  }
  return prices;
}

// Enough levels for leaves and inner nodes to split (31 levels a leaf, 128 children a node).
constexpr std::size_t kLevels = 20'000;

TEST(Ladder, KeepsLevelsInPriorityOrderWhereverTheyArrive) {
  for (const Side side : {Side::Buy, Side::Sell}) {
    for (const Arrival arrival :
         {Arrival::Rising, Arrival::Falling, Arrival::Random, Arrival::Alternating}) {
      SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(side) << " arrival "
                                      << static_cast<int>(arrival));
      BlockPool pool;
      Ladder ladder(side);
      std::vector<Ticks> expected = arrival_prices(arrival, kLevels);
      std::uint64_t id = 1;
      for (const Ticks ticks : expected)
        ladder.rest(ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
      for (const Ticks ticks : expected)  // a second order joins each existing level
        ladder.rest(ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
      if (side == Side::Buy) {
        std::ranges::sort(expected, std::greater<>());
      } else {
        std::ranges::sort(expected);
      }
      ASSERT_EQ(prices_of(ladder), expected);
      EXPECT_EQ(ladder.level_count(), kLevels);
      EXPECT_EQ(ladder.order_count(), 2 * kLevels);
      EXPECT_EQ(ladder.best_ticks(), expected.front());

      // Take the best levels off in uneven bites, adding new levels among the rest now and then.
      std::size_t bite = 1;
      while (!ladder.empty()) {
        const std::size_t count = std::min(bite, ladder.level_count());
        std::size_t taken = 0;
        for (LadderLevel& level : ladder.by_priority()) {
          if (taken++ == count) break;
          ladder.remove_front(level, level.orders.size(), pool);
        }
        ladder.remove_best_levels(count, pool);
        expected.erase(expected.begin(), expected.begin() + static_cast<long>(count));
        if (bite % 5 == 0 && !expected.empty()) {
          const Ticks between = expected[expected.size() / 2] + 1;
          ladder.rest(between, RestingOrder{id++, 0.0, 0, 1}, pool);
          if (std::ranges::find(expected, between) == expected.end()) {
            expected.insert(std::ranges::find(expected, between - 1) + (side == Side::Buy ? 0 : 1),
                            between);
          }
        }
        ASSERT_EQ(prices_of(ladder), expected) << "after taking " << count;
        bite = bite * 3 % 97 + 1;
      }
      EXPECT_EQ(ladder.order_count(), 0U);
      EXPECT_EQ(pool.slabs_in_use(), 1U);  // an emptied side keeps one leaf, nothing else
    }
  }
}

TEST(Ladder, IsBeyondComparesPricesForItsSide) {
  const Ladder bids(Side::Buy);
  const Ladder asks(Side::Sell);
  EXPECT_TRUE(bids.is_beyond(99, 100));  // a bid below a sell's limit cannot trade
  EXPECT_FALSE(bids.is_beyond(100, 100));
  EXPECT_FALSE(bids.is_beyond(101, 100));
  EXPECT_TRUE(asks.is_beyond(101, 100));  // an ask above a buy's limit cannot trade
  EXPECT_FALSE(asks.is_beyond(100, 100));
  EXPECT_FALSE(asks.is_beyond(0, 100));
}

TEST(Ladder, MovingOntoItselfKeepsItsLevels) {
  BlockPool pool;
  Ladder ladder(Side::Sell);
  for (Ticks ticks = 1; ticks <= 100; ++ticks)
    ladder.rest(ticks, RestingOrder{ticks, 0.0, 0, 1}, pool);
  const std::vector<Ticks> before = prices_of(ladder);
  Ladder& alias = ladder;
  ladder = std::move(alias);
  EXPECT_EQ(prices_of(ladder), before);
  EXPECT_EQ(ladder.order_count(), 100U);
}

}  // namespace
}  // namespace orvane
