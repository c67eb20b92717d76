// The storage where the other engine tests do not look: trees of two inner levels and more from
// build to empty, compaction rounds after the first and on the ask side, the exact counts of the
// pool and of a book's storage, and a level whose blocks of every size lie between blocks of
// others.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <ranges>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/internal/storage_access.hpp"
#include "orvane/ladder.hpp"
#include "orvane/order_book.hpp"
#include "orvane/price_level.hpp"
#include "support/book_checks.hpp"

namespace orvane {
namespace {

using detail::BlockPool;
using detail::SlabStore;

using Access = internal::StorageAccess;

using test_support::book_snapshot;
using test_support::book_violation;
using test_support::RestingEntry;

constexpr std::size_t kSlabBytes = SlabStore::kSlabBytes;
constexpr std::size_t kLargest = BlockPool::kSizeClasses - 1;
// Ladder nodes, leaves and inner nodes alike, are blocks of 2 KiB; a leaf holds 31 levels and an
// inner node 128 children.
constexpr std::size_t kNodeBytes = 2048;
constexpr std::size_t kLeafLevels = 31;
constexpr std::size_t kInnerChildren = 128;

std::vector<Ticks> prices_of(const Ladder& ladder) {
  std::vector<Ticks> prices;
  prices.reserve(ladder.level_count());
  for (const LadderLevel& level : ladder.by_priority())
    prices.push_back(level.ticks);
  return prices;
}

// The start of the slab that holds `block`: slabs are aligned to their size.
std::uintptr_t slab_base(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kSlabBytes - 1};
}

// ==== trees of two inner levels and more ========================================================

// Where each new level lands among those already there.
enum class Arrival : std::uint8_t { TowardsBest, AwayFromBest, BothEndsInward, Random };

// `count` distinct prices, 7 ticks apart, in the order `arrival` sends them to a ladder of `side`.
std::vector<Ticks> arrival_prices(Side side, Arrival arrival, std::size_t count) {
  std::vector<Ticks> prices(count);
  for (std::size_t n = 0; n < count; ++n)
    prices[n] = 5000 + 7 * static_cast<Ticks>(n);
  // Rising prices are each a new best bid, and each a new worst ask.
  const bool rising_towards_best = side == Side::Buy;
  switch (arrival) {
    case Arrival::TowardsBest:
      if (!rising_towards_best) std::ranges::reverse(prices);
      break;
    case Arrival::AwayFromBest:
      if (rising_towards_best) std::ranges::reverse(prices);
      break;
    case Arrival::BothEndsInward: {
      std::vector<Ticks> mixed;
      mixed.reserve(count);
      for (std::size_t low = 0, high = count; low < high;) {
        mixed.push_back(prices[low++]);
        if (low < high) mixed.push_back(prices[--high]);
      }
      prices = std::move(mixed);
      break;
    }
    case Arrival::Random:
      std::ranges::shuffle(prices, std::mt19937_64(23));
      break;
  }
  return prices;
}

// A tree with a single inner level holds at most 31 x 128 levels: with more, the tree has two
// inner levels or more whatever the order of arrival.
constexpr std::size_t kOneInnerLevelMost = kLeafLevels * kInnerChildren;

struct TallCase {
  const char* name;
  Side side;
  Arrival arrival;
  std::size_t levels;
};

// Built away from the best, the first leaf and the first inner node of each tree level keep only
// what arrived last when they split (the rest goes to the new node beside them). With
// 3 x 31 x 128 + 1 levels the first leaf holds one level and the first inner node that leaf
// alone, so once every level above it is taken the tree shortens twice in one removal.
constexpr std::array<TallCase, 8> kTallCases = {{
    {"bids towards the best", Side::Buy, Arrival::TowardsBest, 3 * kOneInnerLevelMost},
    {"asks towards the best", Side::Sell, Arrival::TowardsBest, 3 * kOneInnerLevelMost},
    {"bids away from the best", Side::Buy, Arrival::AwayFromBest, 3 * kOneInnerLevelMost + 1},
    {"asks away from the best", Side::Sell, Arrival::AwayFromBest, 3 * kOneInnerLevelMost + 1},
    {"bids from both ends inward", Side::Buy, Arrival::BothEndsInward, 3 * kOneInnerLevelMost},
    {"asks from both ends inward", Side::Sell, Arrival::BothEndsInward, 3 * kOneInnerLevelMost},
    {"bids at random", Side::Buy, Arrival::Random, 3 * kOneInnerLevelMost},
    {"asks at random", Side::Sell, Arrival::Random, 3 * kOneInnerLevelMost},
}};

// Bites of best levels taken in turn: one level, a leaf's worth and one either side of it, half a
// leaf, many leaves, an inner node's worth of leaves and more.
constexpr std::array<std::size_t, 10> kBites = {1, 30, 31, 2, 500, 3968, 129, 16, 1000, 32};

TEST(TallLadder, KeepsItsShapeAndOrderFromBuildToEmpty) {
  for (const TallCase& c : kTallCases) {
    SCOPED_TRACE(c.name);
    BlockPool pool;
    Ladder ladder = Access::make_ladder(c.side);
    const internal::ReleaseAtEnd release_ladder(ladder, pool);
    const std::vector<Ticks> arrivals = arrival_prices(c.side, c.arrival, c.levels);
    std::uint64_t id = 1;
    for (std::size_t n = 0; n < arrivals.size(); ++n) {
      Access::rest(ladder, arrivals[n], RestingOrder{id++, 0.0, 0, 1}, pool);
      if ((n + 1) % 1000 == 0) {
        ASSERT_EQ(Access::structure_violation(ladder), "") << "after " << n + 1 << " levels";
      }
    }
    // A second order on every fifth level, so that levels hold blocks beside the nodes.
    for (std::size_t n = 0; n < arrivals.size(); n += 5)
      Access::rest(ladder, arrivals[n], RestingOrder{id++, 0.0, 0, 1}, pool);
    std::vector<Ticks> expected = arrivals;
    if (c.side == Side::Buy) {
      std::ranges::sort(expected, std::greater<>());
    } else {
      std::ranges::sort(expected);
    }
    ASSERT_EQ(Access::structure_violation(ladder), "");
    ASSERT_EQ(prices_of(ladder), expected);
    ASSERT_EQ(ladder.order_count(), c.levels + (c.levels + 4) / 5);

    // The best levels leave in bites, down through the inner levels to nothing: after each the
    // tree is whole and walks the rest in order.
    std::size_t taken = 0;
    for (std::size_t bite = 0; !ladder.empty(); ++bite) {
      const std::size_t count = std::min(kBites[bite % kBites.size()], ladder.level_count());
      Access::remove_best_levels(ladder, count, pool);
      taken += count;
      ASSERT_EQ(Access::structure_violation(ladder), "") << "after taking " << taken;
      ASSERT_TRUE(std::ranges::equal(prices_of(ladder), expected | std::views::drop(taken)))
          << "after taking " << taken;
      ASSERT_EQ(ladder.level_count(), c.levels - taken);
    }
    EXPECT_EQ(ladder.order_count(), 0U);
    // An emptied side holds nothing: every node and block went back.
    EXPECT_EQ(pool.bytes_in_use(), 0U);
  }
}

// Three inner levels: built towards the best, 31 x 128 x 129 bids fill a root of two inner nodes,
// the first over 128 full nodes of 128 full leaves, the second over one full node of 128 full
// leaves. Whether a full node stays whole when it splits at its edge depends on every node above
// it: only a node on an outer spine of the whole tree does. Each level below lands in a full leaf
// at the edge of a full node that is the last or the first child of its parent, whose parent is
// not on that spine; each part of every split must keep at least half.
TEST(TallLadder, SplitsAtTheEdgeOfANodeOffTheSpinesKeepEachPartHalfFull) {
  constexpr std::size_t kFullHeightTwo = kLeafLevels * kInnerChildren * kInnerChildren;
  constexpr std::size_t kLevels = kFullHeightTwo + kLeafLevels * kInnerChildren;
  struct Inside {
    const char* name;
    std::size_t after;  // the new level lands just above the level that arrived `after`th
  };
  constexpr std::array<Inside, 2> kInsides = {{
      {"the last leaf of the first inner node's last child", kFullHeightTwo - 10},
      {"the first leaf of the second inner node's first child", kFullHeightTwo + 10},
  }};
  BlockPool pool;
  Ladder ladder = Access::make_ladder(Side::Buy);
  const internal::ReleaseAtEnd release_ladder(ladder, pool);
  const std::vector<Ticks> arrivals = arrival_prices(Side::Buy, Arrival::TowardsBest, kLevels);
  std::uint64_t id = 1;
  for (const Ticks ticks : arrivals)
    Access::rest(ladder, ticks, RestingOrder{id++, 0.0, 0, 1}, pool);
  ASSERT_EQ(Access::structure_violation(ladder), "");
  for (const Inside& inside : kInsides) {
    SCOPED_TRACE(inside.name);
    Access::rest(ladder, arrivals[inside.after] + 1, RestingOrder{id++, 0.0, 0, 1}, pool);
    EXPECT_EQ(Access::structure_violation(ladder), "");
  }
  EXPECT_EQ(ladder.level_count(), kLevels + kInsides.size());
}

// ==== compaction rounds =========================================================================

// Whether the slabs in use hold more than the pool's compaction threshold (sparse(), less the
// backoff that only a round cut short by want of memory sets). Every submission that takes from a
// book ends with the storage's upkeep, which moves blocks out of sparse slabs once the threshold
// is crossed, and a round that moves every block leaves the slabs at most 1.43 x the bytes in use
// plus a slab a size, well below it: so with memory to spare no such submission ends above it.
std::string over_threshold(const BlockPool& pool) {
  const SlabStore* slabs = pool.slabs();
  if (slabs == nullptr) {  // on the heap: it holds exactly its blocks
    if (pool.resident_bytes() == pool.heap_bytes()) return {};
    return std::to_string(pool.resident_bytes()) + " bytes held for " +
           std::to_string(pool.heap_bytes()) + " bytes of blocks";
  }
  const std::size_t slab_bytes = slabs->slabs_in_use() * kSlabBytes;
  const std::size_t threshold =
      SlabStore::kSparseFactor * slabs->bytes_in_use() + slabs->floor_slabs() * kSlabBytes;
  if (slab_bytes <= threshold) return {};
  return std::to_string(slabs->slabs_in_use()) + " slabs in use hold " +
         std::to_string(slabs->bytes_in_use()) + " bytes of blocks";
}

// One side of a book as the flows below leave it: they rest orders that cross nothing and take
// the best levels whole, so each side is its levels in price order, and a sweep takes the best.
struct ExpectedSide {
  struct Level {
    Ticks ticks;
    std::vector<RestingOrder> orders;
  };

  Side side;
  std::vector<Level> levels;  // worst first, best last

  void sort() {
    std::ranges::sort(levels, [this](const Level& a, const Level& b) {
      return side == Side::Buy ? a.ticks < b.ticks : a.ticks > b.ticks;
    });
  }
  void append_to(std::vector<RestingEntry>& entries) const {
    for (const Level& level : levels | std::views::reverse) {
      for (const RestingOrder& order : level.orders)
        entries.push_back({side, level.ticks, order});
    }
  }
};

std::vector<RestingEntry> snapshot_of(const ExpectedSide& bids, const ExpectedSide& asks) {
  std::vector<RestingEntry> entries;
  bids.append_to(entries);
  asks.append_to(entries);
  return entries;
}

double price_at(Ticks ticks) {
  return static_cast<double>(ticks) / 100.0;
}

// Rests `orders` orders of quantity 1 at `ticks` on `side`, recording them.
void rest_level(OrderBook& book, ExpectedSide& side, Ticks ticks, int orders) {
  ExpectedSide::Level level{ticks, {}};
  for (int n = 0; n < orders; ++n) {
    const SubmitResult rested = book.submit_order(side.side, price_at(ticks), 1);
    ASSERT_TRUE(rested.trades.empty());
    level.orders.push_back(
        RestingOrder{rested.order.id, price_at(ticks), rested.order.timestamp, 1});
  }
  side.levels.push_back(std::move(level));
}

struct RoundCase {
  const char* name;
  Side swept;
  bool other_side;  // a level of the other side, which stays, rests after every eighth level
};

constexpr std::array<RoundCase, 4> kRoundCases = {{
    {"bids alone", Side::Buy, false},
    {"asks alone", Side::Sell, false},
    {"asks beside bids that stay", Side::Sell, true},
    {"bids beside asks that stay", Side::Buy, true},
}};

// Levels of two orders that one round rests on the swept side: their nodes and blocks fill some
// 30 slabs, so that taking nine in ten of them at random prices leaves the slabs sparse.
constexpr std::size_t kRoundLevels = 12'000;
constexpr int kOrdersPerLevel = 2;
constexpr std::size_t kSweepLevels = 100;

// A book grows at random prices and loses nine in ten of its levels from the best in sweeps of
// 100, twice: the levels left lie scattered over the slabs, so the storage must move them
// together in the first round, in any round after it as the losses go on, and again in the
// second. After every sweep the storage is within the threshold; after each round it holds a few
// slabs, the book holds what rests and its trees are whole; in the end every level left takes one
// more order at its end (its tail block moved with it).
TEST(StorageCompaction, EveryRoundOfLossesIsCompactedOnEitherSide) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(c.name);
    OrderBook book("X");
    const BlockPool& pool = Access::storage(book);
    ExpectedSide bids{Side::Buy, {}};
    ExpectedSide asks{Side::Sell, {}};
    const bool sweeping_bids = c.swept == Side::Buy;
    ExpectedSide& swept = sweeping_bids ? bids : asks;
    ExpectedSide& other = sweeping_bids ? asks : bids;
    // Bids lie below every ask: the swept side's prices in a band of their own, the other side's
    // beyond it.
    const Ticks swept_base = sweeping_bids ? 1'000'000 : 2'000'000;
    const Ticks other_base = sweeping_bids ? 3'000'000 : 500'000;
    std::mt19937_64 random(41);
    std::size_t other_levels = 0;
    for (Ticks round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      // Round r rests at base + 2 x (a shuffled offset) + r: prices of one round fall between
      // those of the other.
      std::vector<Ticks> offsets(kRoundLevels);
      for (std::size_t n = 0; n < kRoundLevels; ++n)
        offsets[n] = 2 * static_cast<Ticks>(n) + round;
      std::ranges::shuffle(offsets, random);
      for (std::size_t n = 0; n < kRoundLevels; ++n) {
        rest_level(book, swept, swept_base + offsets[n], kOrdersPerLevel);
        if (c.other_side && n % 8 == 0) {
          rest_level(book, other, other_base + static_cast<Ticks>(other_levels++), kOrdersPerLevel);
        }
      }
      swept.sort();
      other.sort();
      const std::size_t peak_slabs = pool.slabs_in_use();

      const std::size_t keep = swept.levels.size() / 10;
      while (swept.levels.size() > keep) {
        const std::size_t take = std::min(kSweepLevels, swept.levels.size() - keep);
        // A sell at any price or a buy at every price, for exactly the orders of `take` levels.
        const SubmitResult sweep =
            book.submit_order(sweeping_bids ? Side::Sell : Side::Buy, sweeping_bids ? 0.0 : 1e9,
                              static_cast<std::uint32_t>(take * kOrdersPerLevel));
        ASSERT_EQ(sweep.trades.size(), take * kOrdersPerLevel);
        ASSERT_EQ(sweep.order.quantity, 0U);
        swept.levels.resize(swept.levels.size() - take);
        ASSERT_EQ(over_threshold(pool), "") << swept.levels.size() << " levels left";
      }
      // Moved together, the levels left hold a few slabs; scattered, they would hold most.
      EXPECT_LT(pool.slabs_in_use(), peak_slabs / 2);
      ASSERT_EQ(book_violation(book), "");
      ASSERT_EQ(Access::structure_violation(book.bids), "");
      ASSERT_EQ(Access::structure_violation(book.asks), "");
      ASSERT_EQ(book_snapshot(book), snapshot_of(bids, asks));
    }

    for (ExpectedSide* side : {&bids, &asks}) {
      for (ExpectedSide::Level& level : side->levels) {
        const SubmitResult added = book.submit_order(side->side, price_at(level.ticks), 1);
        ASSERT_TRUE(added.trades.empty());
        level.orders.push_back(
            RestingOrder{added.order.id, price_at(level.ticks), added.order.timestamp, 1});
      }
    }
    EXPECT_EQ(book_violation(book), "");
    EXPECT_EQ(book_snapshot(book), snapshot_of(bids, asks));
  }
}

// A round that falls short (the owner leaves blocks where they are, as a book does when memory
// runs out) holds sparse() back until the slabs in use grow by as many again as they were when it
// ended; a round after it that moves everything lifts that, so the next losses count in full.
TEST(StorageCompaction, ARoundThatFellShortHoldsTheNextBackUntilTheSlabsGrowByAsManyAgain) {
  constexpr std::size_t kPerSlab = SlabStore::blocks_per_slab(kLargest);
  SlabStore pool;
  std::vector<void*> held;
  const auto acquire = [&](std::size_t count) {
    for (std::size_t n = 0; n < count; ++n)
      held.push_back(pool.acquire(kLargest));
  };
  // Whether the slabs exceed the threshold raised by `backoff` bytes, from the counters.
  const auto beyond = [&](std::size_t backoff) {
    return pool.slabs_in_use() * kSlabBytes > SlabStore::kSparseFactor * pool.bytes_in_use() +
                                                  pool.floor_slabs() * kSlabBytes + backoff;
  };
  // Gives back held blocks, one from each slab in turn and never a slab's last, checking sparse()
  // against the threshold raised by `backoff` after each, until sparse() holds; false if it never
  // does.
  const auto release_until_sparse = [&](std::size_t backoff) {
    std::map<std::uintptr_t, std::vector<void*>> by_slab;
    for (void* block : held)
      by_slab[slab_base(block)].push_back(block);
    held.clear();
    bool turned = false;
    for (std::size_t round = 1; round < kPerSlab && !turned; ++round) {
      for (auto& [base, blocks] : by_slab) {
        if (round >= blocks.size() || turned) continue;
        pool.release(blocks[round]);
        blocks[round] = nullptr;
        EXPECT_EQ(pool.sparse(), beyond(backoff))
            << pool.slabs_in_use() << " slabs, " << pool.bytes_in_use() << " bytes";
        turned = pool.sparse();
      }
    }
    for (const auto& [base, blocks] : by_slab) {
      for (void* block : blocks) {
        if (block != nullptr) held.push_back(block);
      }
    }
    return turned;
  };

  // 60 slabs of the largest blocks, then all but one block of each given back: sparse.
  acquire(60 * kPerSlab);
  ASSERT_TRUE(release_until_sparse(0));
  ASSERT_EQ(pool.slabs_in_use(), 60U);

  // A round that moves nothing.
  pool.begin_moves();
  pool.end_moves();
  const std::size_t backoff = pool.slabs_in_use() * kSlabBytes;
  EXPECT_FALSE(pool.sparse());

  // Grown to 200 full slabs, then given back block by block: sparse() turns true exactly when
  // the slabs exceed the threshold raised by the backoff.
  acquire(200 * kPerSlab - held.size());
  ASSERT_EQ(pool.slabs_in_use(), 200U);
  ASSERT_TRUE(release_until_sparse(backoff));

  // A round that moves every block it marks: the slabs are dense again, and the threshold is the
  // plain one, with no backoff, for the losses that follow.
  pool.begin_moves();
  for (void*& block : held) {
    if (!SlabStore::is_moving(block)) continue;
    void* moved = pool.try_acquire(kLargest);
    ASSERT_NE(moved, nullptr);
    pool.release(block);
    block = moved;
  }
  pool.end_moves();
  EXPECT_FALSE(pool.sparse());
  EXPECT_TRUE(release_until_sparse(0));
  for (void* block : held)
    pool.release(block);
  EXPECT_EQ(pool.bytes_in_use(), 0U);
}

// ==== exact counts ==============================================================================

// Blocks of each size, acquired and given back in a known order, counted exactly. A ballast of
// 32 full slabs of blocks of another size comes first, so that what is counted lies in slabs among
// others; every count below is the ballast's plus what the sequence adds.
TEST(SlabStoreCounts, CountsFollowAcquiresAndReleasesOfEverySize) {
  constexpr std::size_t kBallastSlabs = 32;
  for (std::size_t size_class = 0; size_class < SlabStore::kSizeClasses; ++size_class) {
    SCOPED_TRACE(size_class);
    SlabStore pool;
    const std::size_t ballast_class = size_class == kLargest ? 0 : kLargest;
    const std::size_t ballast_per_slab = SlabStore::blocks_per_slab(ballast_class);
    std::vector<void*> ballast;
    ballast.reserve(kBallastSlabs * ballast_per_slab);
    for (std::size_t n = 0; n < kBallastSlabs * ballast_per_slab; ++n)
      ballast.push_back(pool.acquire(ballast_class));
    const std::size_t base_slabs = pool.slabs_in_use();
    const std::size_t base_bytes = pool.bytes_in_use();
    ASSERT_EQ(pool.idle_slabs(), 0U);
    const auto expect_counts = [&](std::size_t slabs, std::size_t idle, std::size_t blocks) {
      EXPECT_EQ(pool.slabs_in_use(), base_slabs + slabs);
      EXPECT_EQ(pool.idle_slabs(), idle);
      EXPECT_EQ(pool.bytes_in_use(), base_bytes + blocks * detail::block_bytes(size_class));
      EXPECT_EQ(pool.resident_bytes(),
                (base_slabs + slabs + idle) * kSlabBytes + pool.populated_ahead_bytes());
    };

    // A slab holds blocks_per_slab() blocks beside its header.
    const std::size_t per_slab = SlabStore::blocks_per_slab(size_class);
    std::vector<void*> blocks;
    blocks.reserve(2 * per_slab + 1);
    for (std::size_t n = 0; n < 2 * per_slab + 1; ++n)
      blocks.push_back(pool.acquire(size_class));
    expect_counts(3, 0, 2 * per_slab + 1);  // two full slabs and one block in a third

    // The second slab emptied: idle, still resident.
    for (std::size_t n = per_slab; n < 2 * per_slab; ++n)
      pool.release(blocks[n]);
    expect_counts(2, 1, per_slab + 1);

    // A block freed in the first slab is the next one handed out.
    pool.release(blocks[3]);
    expect_counts(2, 1, per_slab);
    EXPECT_EQ(pool.acquire(size_class), blocks[3]);
    expect_counts(2, 1, per_slab + 1);

    // The third slab fills without opening one; the block after it reopens the idle slab.
    for (std::size_t n = 0; n < per_slab - 1; ++n)
      blocks[per_slab + n] = pool.acquire(size_class);
    expect_counts(2, 1, 2 * per_slab);
    blocks[2 * per_slab - 1] = pool.acquire(size_class);
    expect_counts(3, 0, 2 * per_slab + 1);

    for (void* block : blocks)
      pool.release(block);
    expect_counts(0, 3, 0);
    for (void* block : ballast)
      pool.release(block);
  }
}

// Idle slabs stay resident until there are more than twice `keep` = max(16, in use / 4); then all
// but `keep` give their pages back. Growing again reuses the idle slabs first, then those whose
// pages went back, then never-used ones, and maps nothing until all of them are used.
TEST(SlabStoreCounts, IdleSlabsAreKeptThenDroppedAndReusedInThatOrder) {
  constexpr std::size_t kPerSlab = SlabStore::blocks_per_slab(kLargest);
  constexpr std::size_t kSlabs = 40;
  SlabStore pool;
  std::vector<void*> blocks;
  blocks.reserve(kSlabs * kPerSlab);
  for (std::size_t n = 0; n < kSlabs * kPerSlab; ++n)
    blocks.push_back(pool.acquire(kLargest));
  // Acquired in order, each slab fills before the next opens.
  std::set<std::uintptr_t> used_slabs;
  for (std::size_t slab = 0; slab < kSlabs; ++slab) {
    used_slabs.insert(slab_base(blocks[slab * kPerSlab]));
    ASSERT_EQ(slab_base(blocks[slab * kPerSlab + kPerSlab - 1]),
              slab_base(blocks[slab * kPerSlab]));
  }
  ASSERT_EQ(used_slabs.size(), kSlabs);
  EXPECT_EQ(pool.slabs_in_use(), kSlabs);
  EXPECT_EQ(pool.resident_bytes(), kSlabs * kSlabBytes + pool.populated_ahead_bytes());

  // Emptied one at a time. With at most 39 slabs in use `keep` is 16: the first 32 emptied stay
  // idle, the 33rd sends all but 16 idle slabs back to the system, the 7 after it go idle again.
  for (std::size_t slab = 0; slab < kSlabs; ++slab) {
    for (std::size_t n = 0; n < kPerSlab; ++n)
      pool.release(blocks[slab * kPerSlab + n]);
    const std::size_t emptied = slab + 1;
    const std::size_t idle = emptied <= 32 ? emptied : 16 + (emptied - 33);
    SCOPED_TRACE(testing::Message() << emptied << " slabs emptied");
    EXPECT_EQ(pool.slabs_in_use(), kSlabs - emptied);
    EXPECT_EQ(pool.idle_slabs(), idle);
    EXPECT_EQ(pool.resident_bytes(),
              (kSlabs - emptied + idle) * kSlabBytes + pool.populated_ahead_bytes());
  }
  EXPECT_EQ(pool.bytes_in_use(), 0U);

  // 23 idle slabs are reused first, then the 17 that were dropped: all 40 come back, and nothing
  // is mapped for them. The slab after them is a fresh one.
  const std::size_t mapped = pool.mapped_bytes();
  for (std::size_t slab = 0; slab < kSlabs; ++slab) {
    SCOPED_TRACE(testing::Message() << "slab " << slab << " of the regrowth");
    void* first = pool.acquire(kLargest);
    for (std::size_t n = 1; n < kPerSlab; ++n)
      (void)pool.acquire(kLargest);
    EXPECT_EQ(used_slabs.count(slab_base(first)), 1U);
    EXPECT_EQ(pool.idle_slabs(), slab < 23 ? 22 - slab : 0);
    EXPECT_EQ(pool.slabs_in_use(), slab + 1);
    EXPECT_EQ(pool.mapped_bytes(), mapped);
  }
  EXPECT_EQ(used_slabs.count(slab_base(pool.acquire(kLargest))), 0U);
}

// A book of 10,000 bid levels of one order each, each bid a new best: every leaf is full but the
// best, and so is every inner node but the last of its tree level (the outer ends do not split in
// half). Its storage is counted exactly, before and after a sweep; with the orders and levels of
// a few thousand more the pool is well past its first slabs.
TEST(BookStorageCounts, StorageBytesCountsSlabsInUseAndIdleExactly) {
  OrderBook book("X");
  const BlockPool& pool = Access::storage(book);
  constexpr std::size_t kLevels = 10'000;
  for (std::size_t n = 0; n < kLevels; ++n)
    book.submit_order(Side::Buy, price_at(100'000 + n), 1);
  // A second order on the 1,000 worst levels, which the sweep below leaves: a 64-byte block each.
  for (std::size_t n = 0; n < 1000; ++n)
    book.submit_order(Side::Buy, price_at(100'000 + n), 1);

  // Nodes: 323 leaves (31 levels each, 18 in the last), 3 inner nodes above them (128, 128 and
  // 67 children) and a root: 327 blocks of 2 KiB, 31 to a slab: 11 slabs. Order blocks: 1,000 of
  // 64 bytes, 1,023 to a slab: 1 slab. Nothing emptied yet, so nothing idle.
  constexpr std::size_t kBuiltNodes = 323 + 3 + 1;
  constexpr std::size_t kBlockBytes = std::size_t{1000} * 64;
  // Past the heap's limit, the book is in slabs, and holds no heap block.
  ASSERT_TRUE(pool.uses_slabs());
  EXPECT_EQ(pool.heap_bytes(), 0U);
  EXPECT_EQ(pool.bytes_in_use(), kBuiltNodes * kNodeBytes + kBlockBytes);
  EXPECT_EQ(pool.slabs_in_use(), 11U + 1U);
  EXPECT_EQ(pool.idle_slabs(), 0U);
  EXPECT_EQ(book.storage_bytes(), 12 * kSlabBytes + pool.slabs()->populated_ahead_bytes());

  // The best 9,000 levels taken by one sell. Left: 1,000 levels in 33 leaves (32 full and 8 levels
  // of the next) under the first inner node, now the root: 34 nodes. 12 slabs for 133,632 bytes
  // in use are sparse (over twice that plus a floor of half the peak, 6 slabs), so the blocks
  // move: 34 nodes fill two slabs, the order blocks one. The emptied slabs stay idle (at most
  // twice the floor).
  const SubmitResult sweep = book.submit_order(Side::Sell, price_at(100'000 + 1000), 9000);
  ASSERT_EQ(sweep.trades.size(), 9000U);
  ASSERT_EQ(book.bids.level_count(), 1000U);
  EXPECT_EQ(pool.bytes_in_use(), 34 * kNodeBytes + kBlockBytes);
  EXPECT_EQ(pool.slabs()->floor_slabs(), 6U);
  EXPECT_EQ(pool.slabs_in_use(), 3U);
  EXPECT_EQ(pool.idle_slabs(), 9U);
  EXPECT_EQ(book.storage_bytes(), (3 + 9) * kSlabBytes + pool.slabs()->populated_ahead_bytes());
  EXPECT_EQ(book_violation(book), "");
}

// ==== a level among blocks of others ============================================================

// A slab of blocks of one size, each filled with its own byte, with a few of them given back:
// each such hole lies between two blocks still held, so a level that takes it and writes past its
// end, or takes a block of the wrong size there, spoils a neighbour.
class Neighbours {
 public:
  Neighbours(BlockPool& pool, std::size_t size_class, std::size_t holes)
      : pool_(pool), size_class_(size_class) {
    const std::size_t per_slab = kSlabBytes / bytes_each() - 1;
    for (std::size_t n = 0; n < per_slab; ++n) {
      auto* block = static_cast<unsigned char*>(pool.acquire(size_class));
      std::fill_n(block, bytes_each(), fill_of(n));
      blocks_.push_back(block);
    }
    // Spread out, none at either end of the slab; the highest given back first, so the lowest
    // is handed out first.
    for (std::size_t hole = holes; hole > 0; --hole) {
      const std::size_t at = hole * per_slab / (holes + 1);
      pool.release(blocks_[at], size_class);
      blocks_[at] = nullptr;
    }
  }
  Neighbours(const Neighbours&) = delete;
  Neighbours& operator=(const Neighbours&) = delete;
  ~Neighbours() {
    for (unsigned char* block : blocks_) {
      if (block != nullptr) pool_.release(block, size_class_);
    }
  }

  // The first block held that no longer holds its own byte, or -1.
  [[nodiscard]] std::ptrdiff_t first_spoilt() const {
    for (std::size_t n = 0; n < blocks_.size(); ++n) {
      const unsigned char* block = blocks_[n];
      if (block != nullptr && std::count(block, block + bytes_each(), fill_of(n)) !=
                                  static_cast<std::ptrdiff_t>(bytes_each())) {
        return static_cast<std::ptrdiff_t>(n);
      }
    }
    return -1;
  }
  [[nodiscard]] std::size_t bytes_held() const {
    return static_cast<std::size_t>(std::ranges::count_if(
               blocks_, [](const unsigned char* block) { return block != nullptr; })) *
           bytes_each();
  }

 private:
  [[nodiscard]] std::size_t bytes_each() const { return BlockPool::block_bytes(size_class_); }
  [[nodiscard]] unsigned char fill_of(std::size_t n) const {
    return static_cast<unsigned char>((n * 7 + size_class_ * 31 + 1) % 251);
  }

  BlockPool& pool_;
  std::size_t size_class_;
  std::vector<unsigned char*> blocks_;
};

// One step of the level below: orders appended (new ids) or removed from the front, and the
// bytes of the level's blocks after it.
struct LevelStep {
  const char* what;
  std::size_t appended;
  std::size_t removed;
  std::size_t block_bytes;
};

// A level's first order is held inline; its blocks then hold 1, 4, 8, 17, 36, 72 and 143 orders
// (64 bytes to 4032), then 143 each. A level of one or two blocks whose orders fill a quarter of
// its largest block or less moves them into one block of their size.
constexpr std::array<LevelStep, 12> kLevelSteps = {{
    {"282 orders: inline, then a block of each size", 282, 0, 8064},
    {"25 more: a second block of 143, 25 in it", 25, 0, 8064 + 4032},
    {"the inline order and the block of 1 taken", 0, 2, 12'096 - 64},
    {"the block of 4 taken", 0, 4, 12'032 - 128},
    {"the block of 8 taken", 0, 8, 11'904 - 256},
    {"the block of 17 taken", 0, 17, 11'648 - 512},
    {"the block of 36 taken", 0, 36, 11'136 - 1024},
    {"the block of 72 taken: 168 orders in two blocks of 143, not sparse", 0, 72, 8064},
    {"a block of 143 taken: 25 orders moved into a block of 36", 0, 143, 1024},
    {"12 more: the full block of 36 sizes the next, of 36", 12, 0, 2048},
    {"30 taken: 7 orders moved into a block of 8", 0, 30, 256},
    {"the last 7 taken", 0, 7, 0},
}};

TEST(LevelBlocks, BlocksOfEverySizeLeaveTheirNeighboursAlone) {
  BlockPool pool;
  Access::move_to_slabs(pool);
  ASSERT_TRUE(pool.uses_slabs());
  std::vector<std::unique_ptr<Neighbours>> neighbours;
  neighbours.reserve(BlockPool::kSizeClasses);
  for (std::size_t size_class = 0; size_class < BlockPool::kSizeClasses; ++size_class)
    neighbours.push_back(std::make_unique<Neighbours>(pool, size_class, 3));
  std::size_t neighbour_bytes = 0;
  for (const auto& slab : neighbours)
    neighbour_bytes += slab->bytes_held();
  ASSERT_EQ(pool.slabs_in_use(), BlockPool::kSizeClasses);

  PriceLevel level = Access::make_level();

  const internal::ReleaseAtEnd release_level(level, pool);
  std::vector<std::uint64_t> expected;
  std::uint64_t next_id = 1;
  std::size_t first = 0;  // index in `expected` of the oldest order left
  for (const LevelStep& step : kLevelSteps) {
    SCOPED_TRACE(step.what);
    for (std::size_t n = 0; n < step.appended; ++n) {
      // Every field distinct, so that an order copied in part or from the wrong slot shows.
      const std::uint64_t id = next_id++;
      Access::push_back(
          level,
          RestingOrder{id, static_cast<double>(id) + 0.5, static_cast<std::int64_t>(id * 3),
                       static_cast<std::uint32_t>(id * 5)},
          pool);
      expected.push_back(id);
    }
    Access::pop_front(level, step.removed, pool);
    first += step.removed;

    std::vector<std::uint64_t> ids;
    bool fields_match = true;
    for (const RestingOrder& order : std::as_const(level)) {
      ids.push_back(order.id);
      fields_match = fields_match && order.price == static_cast<double>(order.id) + 0.5 &&
                     order.timestamp == static_cast<std::int64_t>(order.id * 3) &&
                     order.quantity == static_cast<std::uint32_t>(order.id * 5);
    }
    EXPECT_TRUE(std::ranges::equal(ids, expected | std::views::drop(first)));
    EXPECT_TRUE(fields_match);
    EXPECT_EQ(level.size(), expected.size() - first);
    for (std::size_t size_class = 0; size_class < neighbours.size(); ++size_class) {
      EXPECT_EQ(neighbours[size_class]->first_spoilt(), -1) << "blocks of size " << size_class;
    }
    // The level's blocks take holes among the neighbours: no slab opens or empties.
    EXPECT_EQ(pool.bytes_in_use(), neighbour_bytes + step.block_bytes);
    EXPECT_EQ(pool.slabs_in_use(), BlockPool::kSizeClasses);
    EXPECT_EQ(pool.idle_slabs(), 0U);
  }
  EXPECT_TRUE(level.empty());
}

}  // namespace
}  // namespace orvane
