#include "orvane/ladder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/internal/storage_access.hpp"
#include "support/address_space_limit.hpp"

namespace orvane {
namespace {

using detail::BlockPool;

using Access = internal::StorageAccess;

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
      Ladder ladder = Access::make_ladder(side);
      const internal::ReleaseAtEnd release_ladder(ladder, pool);
      std::vector<Ticks> expected = arrival_prices(arrival, kLevels);
      std::uint64_t id = 1;
      for (const Ticks ticks : expected)
        Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
      // A second order joins each existing level, the ladder left to find its leaf itself, as it
      // is for the levels added among the rest below.
      for (const Ticks ticks : expected)
        Access::rest_unaided(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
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
        Access::remove_best_levels(ladder, count, pool);
        expected.erase(expected.begin(), expected.begin() + static_cast<long>(count));
        if (bite % 5 == 0 && !expected.empty()) {
          const Ticks between = expected[expected.size() / 2] + 1;
          Access::rest_unaided(ladder, between, RestingOrder{id++, 0.0, 0, 1}, pool);
          if (std::ranges::find(expected, between) == expected.end()) {
            expected.insert(std::ranges::find(expected, between - 1) + (side == Side::Buy ? 0 : 1),
                            between);
          }
        }
        ASSERT_EQ(prices_of(ladder), expected) << "after taking " << count;
        bite = bite * 3 % 97 + 1;
      }
      EXPECT_EQ(ladder.order_count(), 0U);
      // An emptied side holds nothing.
      EXPECT_EQ(pool.bytes_in_use(), 0U);
    }
  }
}

// Node bytes a ladder of `levels` one-order levels may hold, whatever the order of insertions and
// removals: 128 bytes a level in leaves, 3 in inner nodes, and 2 leaves and 2 inner nodes a tree
// level at the edges (trees of these tests stay under 6 levels).
std::size_t node_bound_bytes(std::size_t levels) {
  return 131 * levels + std::size_t{2 + 2 * 6} * 2048;
}

// Prices in the order an embedder may send them, one order each; `sweep` best levels are taken
// off after the first `sweep_after` arrive.
struct BuildPattern {
  const char* name;
  Side side;
  std::vector<Ticks> (*prices)();
  std::size_t sweep_after;
  std::size_t sweep;
};

std::vector<Ticks> count_up(Ticks from, std::size_t count, Ticks step) {
  std::vector<Ticks> prices;
  prices.reserve(count);
  for (std::size_t n = 0; n < count; ++n)
    prices.push_back(from + static_cast<Ticks>(n) * step);
  return prices;
}

constexpr std::size_t kPatternLevels = 40'000;

const std::array<BuildPattern, 10> kBuildPatterns = {{
    {"rising", Side::Buy, [] { return count_up(1000, kPatternLevels, 1); }, 0, 0},
    {"falling", Side::Buy,
     [] {
       std::vector<Ticks> prices = count_up(1000, kPatternLevels, 1);
       std::ranges::reverse(prices);
       return prices;
     },
     0, 0},
    {"both ends inward", Side::Sell,
     [] { return arrival_prices(Arrival::Alternating, kPatternLevels); }, 0, 0},
    {"random", Side::Sell, [] { return arrival_prices(Arrival::Random, kPatternLevels); }, 0, 0},
    // 31 bids fill the first leaf; every later bid lands just past the best level of the leaf
    // below the best one.
    {"31 low then falling from the top", Side::Buy,
     [] {
       std::vector<Ticks> prices = count_up(100, 31, 1);
       for (Ticks ticks = 80'000'000; prices.size() < kPatternLevels; --ticks)
         prices.push_back(ticks);
       return prices;
     },
     0, 0},
    // Every 32nd price first, so leaves fill; then the gaps, each next to a full leaf.
    {"gaps next to full leaves", Side::Sell,
     [] {
       std::vector<Ticks> prices = count_up(0, kPatternLevels / 32, 32);
       for (Ticks offset = 1; offset < 32; ++offset) {
         for (Ticks ticks = offset; ticks < kPatternLevels; ticks += 32)
           prices.push_back(ticks);
       }
       return prices;
     },
     0, 0},
    {"sawtooth", Side::Buy,
     [] {
       std::vector<Ticks> prices;
       for (Ticks tooth = 0; tooth < 100; ++tooth) {
         for (Ticks n = 0; n < kPatternLevels / 100; ++n)
           prices.push_back(n * 100 + tooth);
       }
       return prices;
     },
     0, 0},
    // Deep levels rest; the best ones are swept and the side is quoted again from the best price
    // outward, over the deep levels.
    {"rebuilt from the best outward", Side::Buy,
     [] {
       std::vector<Ticks> prices = count_up(1000, kPatternLevels / 2, 1);
       for (Ticks ticks = 1'000'000; prices.size() < kPatternLevels; --ticks)
         prices.push_back(ticks);
       return prices;
     },
     kPatternLevels / 2, kPatternLevels / 4},
    {"asks rebuilt from the best outward", Side::Sell,
     [] {
       std::vector<Ticks> prices = count_up(500'000, kPatternLevels / 2, 1);
       for (Ticks ticks = 1000; prices.size() < kPatternLevels; ++ticks)
         prices.push_back(ticks);
       return prices;
     },
     kPatternLevels / 2, kPatternLevels / 4},
    {"random then swept and random again", Side::Sell,
     [] {
       std::vector<Ticks> prices = arrival_prices(Arrival::Random, kPatternLevels);
       std::ranges::shuffle(prices, std::mt19937_64(11));
       return prices;
     },
     kPatternLevels / 2, kPatternLevels / 3},
}};

TEST(Ladder, NodesStayWithinTheirBoundWhateverTheArrivalOrder) {
  for (const BuildPattern& pattern : kBuildPatterns) {
    SCOPED_TRACE(pattern.name);
    BlockPool pool;
    Ladder ladder = Access::make_ladder(pattern.side);
    const internal::ReleaseAtEnd release_ladder(ladder, pool);
    std::uint64_t id = 1;
    std::size_t arrived = 0;
    for (const Ticks ticks : pattern.prices()) {
      Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
      if (++arrived == pattern.sweep_after && pattern.sweep > 0) {
        Access::remove_best_levels(ladder, pattern.sweep, pool);
      }
      if (arrived % 997 == 0) {
        ASSERT_EQ(Access::structure_violation(ladder), "") << "after " << arrived;
      }
    }
    ASSERT_EQ(Access::structure_violation(ladder), "");
    EXPECT_LE(pool.bytes_in_use(), node_bound_bytes(ladder.level_count()))
        << ladder.level_count() << " levels";
  }
}

// Nodes of a tree of `levels` levels whose every node but the last of each tree level is full:
// 31 levels a leaf, 128 children an inner node.
std::size_t full_tree_nodes(std::size_t levels) {
  std::size_t width = (levels + 30) / 31;
  std::size_t nodes = width;
  while (width > 1) {
    width = (width + 127) / 128;
    nodes += width;
  }
  return nodes;
}

// A book built from one end, towards the best price or away from it, fills its nodes: its leaves
// take 2 KiB for 31 levels (66 bytes a level), and its inner nodes are full too. Enough levels
// for a tree of three levels, so that inner nodes split on both outer spines.
TEST(Ladder, OneEndBuildFillsItsNodes) {
  struct OneEnd {
    Side side;
    Arrival arrival;
  };
  constexpr std::array<OneEnd, 4> kOneEnds = {{
      {Side::Buy, Arrival::Rising},    // each bid a new best
      {Side::Buy, Arrival::Falling},   // each bid a new worst
      {Side::Sell, Arrival::Falling},  // each ask a new best
      {Side::Sell, Arrival::Rising},   // each ask a new worst
  }};
  for (const OneEnd& one_end : kOneEnds) {
    SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(one_end.side) << " arrival "
                                    << static_cast<int>(one_end.arrival));
    BlockPool pool;
    Ladder ladder = Access::make_ladder(one_end.side);
    const internal::ReleaseAtEnd release_ladder(ladder, pool);
    std::uint64_t id = 1;
    for (const Ticks ticks : arrival_prices(one_end.arrival, kPatternLevels))
      Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
    ASSERT_EQ(Access::structure_violation(ladder), "");
    EXPECT_EQ(pool.bytes_in_use(), full_tree_nodes(kPatternLevels) * 2048);
  }
}

// A ladder built towards the best price has full leaves under full inner nodes. A level added
// inside it splits nodes that lie off the outer spines: each part must keep at least half.
TEST(Ladder, SplitsInsideAFullTreeLeaveEachPartHalfFull) {
  // Arrival n rests at 1000 + 3n, so leaf k holds arrivals 31k to 31k + 30, and the inner node
  // above it is k / 128.
  const auto arrival_ticks = [](std::size_t n) { return static_cast<Ticks>(1000 + 3 * n); };
  struct Inside {
    const char* name;
    Ticks ticks;
  };
  const std::array<Inside, 3> insides = {{
      {"past the last level of a leaf inside", arrival_ticks(5 * 31 + 30) + 1},
      {"past the last leaf of the first inner node", arrival_ticks(128 * 31 - 1) + 1},
      {"inside the first leaf of the second inner node", arrival_ticks(128 * 31 + 10) + 1},
  }};
  for (const Inside& inside : insides) {
    SCOPED_TRACE(inside.name);
    BlockPool pool;
    Ladder ladder = Access::make_ladder(Side::Buy);
    const internal::ReleaseAtEnd release_ladder(ladder, pool);
    std::uint64_t id = 1;
    for (const Ticks ticks : arrival_prices(Arrival::Rising, kPatternLevels))
      Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
    Access::rest(ladder, inside.ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
    EXPECT_EQ(Access::structure_violation(ladder), "");
    EXPECT_EQ(ladder.level_count(), kPatternLevels + 1);
  }
}

// A side quoted from the best price outward over deeper levels inserts each level just behind
// the one before: its full leaves pass their levels on to the leaf split off them, so its leaves
// fill (66 bytes a level) as a side built from one end does, instead of ending half full (128).
// Backgrounds of several sizes put the point of insertion at every part of a leaf.
TEST(Ladder, ASideRebuiltFromTheBestOutwardFillsItsLeaves) {
  for (const Side side : {Side::Buy, Side::Sell}) {
    for (const std::size_t background : {1U, 10U, 17U, 30U, 1'000U, 1'017U}) {
      SCOPED_TRACE(testing::Message()
                   << "side " << static_cast<int>(side) << ", background " << background);
      BlockPool pool;
      Ladder ladder = Access::make_ladder(side);
      const internal::ReleaseAtEnd release_ladder(ladder, pool);
      // `distance` ticks from 500000 towards the side's best price.
      const auto ticks = [side](std::size_t distance) {
        return side == Side::Buy ? Ticks{500'000} + distance : Ticks{500'000} - distance;
      };
      std::uint64_t id = 1;
      for (std::size_t n = 0; n < background; ++n)
        Access::rest(ladder, ticks(n), {id++, 0.0, 0, 1}, pool);
      const std::size_t before = pool.bytes_in_use();
      constexpr std::size_t kRebuilt = 20'000;
      for (std::size_t n = 0; n < kRebuilt; ++n) {
        Access::rest(ladder, ticks(100'000 - n), {id++, 0.0, 0, 1}, pool);
        if (n % 499 == 0) {
          ASSERT_EQ(Access::structure_violation(ladder), "") << "after " << n;
        }
      }
      ASSERT_EQ(Access::structure_violation(ladder), "");
      EXPECT_LE(pool.bytes_in_use() - before, 68 * kRebuilt + std::size_t{8192});  // + 4 nodes
    }
  }
}

// A bid ladder that keeps the prices rested in it, to hold its levels' order against.
struct RecordedBids {
  BlockPool pool;
  Ladder ladder = Access::make_ladder(Side::Buy);
  internal::ReleaseAtEnd<Ladder> release{ladder, pool};
  std::vector<Ticks> prices;
  std::uint64_t id = 1;

  void rest(Ticks ticks) {
    Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
    prices.push_back(ticks);
  }
  // The prices still resting, best first.
  [[nodiscard]] std::vector<Ticks> expected() const {
    std::vector<Ticks> sorted = prices;
    std::ranges::sort(sorted, std::greater<>());
    return sorted;
  }
};

// A full leaf followed by the leaf just split off it passes levels on to that one instead of
// splitting, whatever room that leaf has and wherever in the full leaf the new level falls.
TEST(Ladder, AFullLeafPassingLevelsOnPlacesTheNewLevelWhereItFalls) {
  for (const std::size_t next_count : {16U, 20U, 29U, 30U}) {
    for (std::size_t position = 0; position <= 31; ++position) {
      SCOPED_TRACE(testing::Message()
                   << "next leaf of " << next_count << ", position " << position);
      RecordedBids bids;
      for (Ticks n = 0; n < 31; ++n)  // one full leaf, 1000 to 1120 in steps of 4
        bids.rest(1000 + 4 * n);
      bids.rest(1062);  // splits it: 1000 to 1060 on the left, 1062 to 1120 on the right
      for (Ticks n = 0; n < 15; ++n)  // the left leaf full: every even price up to 1060
        bids.rest(1002 + 4 * n);
      for (Ticks n = 16; n < static_cast<Ticks>(next_count); ++n)
        bids.rest(1002 + 4 * n);
      const std::size_t held = bids.pool.bytes_in_use();
      // Just below the left leaf's level at `position`, or past its last level.
      bids.rest(position < 31 ? 999 + 2 * static_cast<Ticks>(position) : 1061);
      EXPECT_EQ(bids.pool.bytes_in_use(), held);  // no split: no new node
      EXPECT_EQ(Access::structure_violation(bids.ladder), "");
      EXPECT_EQ(prices_of(bids.ladder), bids.expected());
    }
  }
}

// The leaf just split off may be the best leaf, with few levels left after a sweep: a full leaf
// inside the tree passes it at most half its own, keeping the half every inner leaf holds.
TEST(Ladder, AFullLeafKeepsHalfItsLevelsWhenTheNextHasMoreRoom) {
  RecordedBids bids;
  for (Ticks n = 0; n < 62; ++n)  // two full leaves, 1000 to 1244 in steps of 4
    bids.rest(1000 + 4 * n);
  bids.rest(1182);  // splits the best leaf: 1124 to 1182 stay, 1184 to 1244 go to a new best leaf
  Access::remove_best_levels(bids.ladder, 13, bids.pool);  // the new best leaf keeps 1184 to 1192
  std::erase_if(bids.prices, [](Ticks ticks) { return ticks > 1192; });
  bids.rest(1125);
  for (Ticks n = 31; n < 45; ++n)  // the leaf in the middle full
    bids.rest(1002 + 4 * n);
  bids.rest(1161);
  EXPECT_EQ(Access::structure_violation(bids.ladder), "");
  EXPECT_EQ(prices_of(bids.ladder), bids.expected());
}

// A leaf is searched from its two ends first: the levels' ranks are distinct integers, so a run of
// levels a tick apart pins a new level's place. Every place around runs, gaps and the ends of the
// price range, in a side of one leaf and in a tree (near its best leaf, in the two leaves before
// it and deeper), takes the order where it belongs: a new level between its neighbours, or the
// existing level at that price.
struct SearchLayout {
  const char* name;
  std::vector<Ticks> (*prices)();
};

std::vector<Ticks> joined(std::vector<Ticks> first, const std::vector<Ticks>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::array<SearchLayout, 7> kSearchLayouts = {{
    {"one run", [] { return count_up(1000, 31, 1); }},
    {"a run, a gap, a run", [] { return joined(count_up(1000, 15, 1), count_up(1200, 16, 1)); }},
    {"every other tick", [] { return count_up(1000, 31, 2); }},
    {"a lone level below a run", [] { return joined({900}, count_up(1000, 29, 1)); }},
    {"a run below a lone level", [] { return joined(count_up(1000, 29, 1), {5000}); }},
    {"the ends of the price range",
     [] { return joined(count_up(0, 15, 1), count_up(~Ticks{0} - 15, 16, 1)); }},
    {"a deep side under runs near the top",
     [] {
       std::vector<Ticks> prices = count_up(7, 3000, 7);
       for (const Ticks from : {30'000U, 30'100U, 30'140U})
         prices = joined(std::move(prices), count_up(from, 35, 1));
       return prices;
     }},
}};

// The prices just below, at and just above levels of `layout`, and halfway to the next level up:
// around each of the best 300 levels of a bid side and every 97th level below them.
std::vector<Ticks> places_around(std::vector<Ticks> layout) {
  std::ranges::sort(layout);
  std::vector<Ticks> places;
  const std::size_t best_from = layout.size() > 300 ? layout.size() - 300 : 0;
  for (std::size_t n = 0; n < layout.size(); ++n) {
    if (n < best_from && n % 97 != 0) continue;
    const Ticks ticks = layout[n];
    if (ticks > 0) places.push_back(ticks - 1);
    places.push_back(ticks);
    if (ticks < ~Ticks{0}) places.push_back(ticks + 1);
    if (n + 1 < layout.size()) places.push_back(ticks + (layout[n + 1] - ticks) / 2);
  }
  std::ranges::sort(places);
  places.erase(std::ranges::unique(places).begin(), places.end());
  return places;
}

// The same layout for asks: each price turned over, so that the asks' best levels are where the
// bids' are.
std::vector<Ticks> for_side(std::vector<Ticks> prices, Side side) {
  if (side == Side::Sell) {
    for (Ticks& ticks : prices)
      ticks = ~ticks;
  }
  return prices;
}

TEST(Ladder, AnOrderRestsInItsPlaceAroundRunsAndGaps) {
  for (const SearchLayout& layout : kSearchLayouts) {
    for (const Side side : {Side::Buy, Side::Sell}) {
      const std::vector<Ticks> prices = for_side(layout.prices(), side);
      std::vector<Ticks> shuffled = prices;
      std::ranges::shuffle(shuffled, std::mt19937_64(3));
      for (const bool unaided : {false, true}) {
        for (const Ticks place : for_side(places_around(layout.prices()), side)) {
          SCOPED_TRACE(testing::Message() << layout.name << ", side " << static_cast<int>(side)
                                          << (unaided ? ", unaided" : "") << ", at " << place);
          BlockPool pool;
          Ladder ladder = Access::make_ladder(side);
          const internal::ReleaseAtEnd release_ladder(ladder, pool);
          std::uint64_t id = 1;
          for (const Ticks ticks : unaided ? shuffled : prices)
            Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
          if (unaided) {
            Access::rest_unaided(ladder, place, RestingOrder{id, 0.0, 0, 1}, pool);
          } else {
            Access::rest(ladder, place, RestingOrder{id, 0.0, 0, 1}, pool);
          }
          std::vector<Ticks> expected = prices;
          const bool existed = std::ranges::find(prices, place) != prices.end();
          if (!existed) expected.push_back(place);
          std::ranges::sort(expected);
          if (side == Side::Buy) std::ranges::reverse(expected);
          ASSERT_EQ(prices_of(ladder), expected);
          ASSERT_EQ(Access::structure_violation(ladder), "");
          ASSERT_EQ(ladder.order_count(), prices.size() + 1);
          // The order is the newest of its level.
          for (const LadderLevel& level : ladder.by_priority()) {
            if (level.ticks != place) continue;
            std::vector<std::uint64_t> ids;
            for (const RestingOrder& order : level.orders)
              ids.push_back(order.id);
            ASSERT_EQ(ids.size(), existed ? 2U : 1U);
            ASSERT_EQ(ids.back(), id);
          }
        }
      }
    }
  }
}

// Levels at random prices until the system refuses memory: the failed rest() leaves the ladder
// exactly as it was, and once memory is back the same level rests.
void rest_until_refused() {
  BlockPool pool;
  Ladder ladder = Access::make_ladder(Side::Sell);
  const internal::ReleaseAtEnd release_ladder(ladder, pool);
  std::vector<Ticks> prices = arrival_prices(Arrival::Random, 2'000'000);
  test_support::limit_address_space(std::size_t{16} << 20);
  std::uint64_t id = 1;
  std::size_t rested = 0;
  for (; rested < prices.size(); ++rested) {
    try {
      Access::rest(ladder, prices[rested], RestingOrder{id++, 0.0, 0, 1}, pool);
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  if (rested == prices.size()) std::_Exit(10);  // never refused: the test shows nothing
  test_support::lift_address_space_limit();
  std::vector<Ticks> expected(prices.begin(), prices.begin() + static_cast<long>(rested));
  std::ranges::sort(expected);
  if (prices_of(ladder) != expected) std::_Exit(11);
  if (ladder.level_count() != rested || ladder.order_count() != rested) std::_Exit(12);
  if (!Access::structure_violation(ladder).empty()) std::_Exit(13);
  Access::rest(ladder, prices[rested], RestingOrder{id, 0.0, 0, 1},
               pool);  // the refused one, again
  if (ladder.level_count() != rested + 1 || !Access::structure_violation(ladder).empty())
    std::_Exit(14);
  std::_Exit(0);
}

TEST(LadderDeathTest, RefusedMemoryLeavesTheLadderAsItWas) {
  if (!test_support::address_space_limit_works()) GTEST_SKIP() << "address-space limit";
  EXPECT_EXIT(rest_until_refused(), testing::ExitedWithCode(0), "");
}

TEST(Ladder, IsBeyondComparesPricesForItsSide) {
  const Ladder bids = Access::make_ladder(Side::Buy);
  const Ladder asks = Access::make_ladder(Side::Sell);
  EXPECT_TRUE(Access::is_beyond(bids, 99, 100));  // a bid below a sell's limit cannot trade
  EXPECT_FALSE(Access::is_beyond(bids, 100, 100));
  EXPECT_FALSE(Access::is_beyond(bids, 101, 100));
  EXPECT_TRUE(Access::is_beyond(asks, 101, 100));  // an ask above a buy's limit cannot trade
  EXPECT_FALSE(Access::is_beyond(asks, 100, 100));
  EXPECT_FALSE(Access::is_beyond(asks, 0, 100));
}

TEST(Ladder, MovingOntoItselfKeepsItsLevels) {
  BlockPool pool;
  Ladder ladder = Access::make_ladder(Side::Sell);
  const internal::ReleaseAtEnd release_ladder(ladder, pool);
  for (Ticks ticks = 1; ticks <= 100; ++ticks)
    Access::rest(ladder, ticks, RestingOrder{ticks, 0.0, 0, 1}, pool);
  const std::vector<Ticks> before = prices_of(ladder);
  Ladder& alias = ladder;
  Access::move_assign(ladder, std::move(alias));
  EXPECT_EQ(prices_of(ladder), before);
  EXPECT_EQ(ladder.order_count(), 100U);
}

}  // namespace
}  // namespace orvane
