// The engine's storage where memory comes from: a ladder split that runs out of memory after
// taking part of its nodes, upkeep that finds none, and the spare buffer a thread keeps for its
// trade lists. Its own executable: the failing allocator replaces operator new and interposes mmap,
// and counts the calls it sees while armed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/internal/storage_access.hpp"
#include "orvane/ladder.hpp"
#include "orvane/order_book.hpp"
#include "orvane/price.hpp"
#include "orvane/trade_list.hpp"
#include "support/failing_allocation.hpp"

namespace orvane {
namespace {

using detail::BlockPool;
using test_support::Allocator;
using test_support::ArmedFailure;

using Access = internal::StorageAccess;

// Ladder nodes are blocks of this size class (2 KiB); a leaf holds 31 levels, an inner node 128
// children.
constexpr std::size_t kNodeClass = 5;
constexpr std::size_t kLeafLevels = 31;
constexpr std::size_t kInnerChildren = 128;

std::vector<Ticks> prices_of(const Ladder& ladder) {
  std::vector<Ticks> prices;
  for (const LadderLevel& level : ladder.by_priority())
    prices.push_back(level.ticks);
  return prices;
}

// ==== a split that runs out after its first nodes ===============================================

struct SplitCase {
  const char* name;
  std::size_t levels;          // bids, each a new best: full leaves under full inner nodes
  std::size_t nodes_to_spare;  // node blocks free in the pool when the split asks for its nodes
};

// A ladder of 31 x 128 levels built towards the best is one full root over 128 full leaves: the
// next best level takes a leaf, a sibling for the root and a new root. One of 2 x 31 x 128 levels
// has a root of two full inner nodes: the next takes a leaf and a sibling for the last inner node.
// With one node block to spare the split's second node fails, with two its third.
constexpr std::array<SplitCase, 3> kSplitCases = {{
    {"leaf, inner sibling and root: the second fails", kLeafLevels* kInnerChildren, 1},
    {"leaf, inner sibling and root: the third fails", kLeafLevels* kInnerChildren, 2},
    {"leaf and inner sibling under a second inner level: the second fails",
     2 * kLeafLevels* kInnerChildren, 1},
}};

// The pool's counters, compared whole.
struct PoolCounts {
  std::size_t bytes_in_use;
  std::size_t slabs_in_use;
  std::size_t idle_slabs;
  std::size_t mapped_bytes;

  explicit PoolCounts(const BlockPool& pool)
      : bytes_in_use(pool.bytes_in_use()),
        slabs_in_use(pool.slabs_in_use()),
        idle_slabs(pool.idle_slabs()),
        mapped_bytes(pool.mapped_bytes()) {}
  friend bool operator==(const PoolCounts&, const PoolCounts&) = default;
};

void PrintTo(const PoolCounts& counts, std::ostream* out) {
  *out << counts.bytes_in_use << " bytes in " << counts.slabs_in_use << " slabs, "
       << counts.idle_slabs << " idle, " << counts.mapped_bytes << " mapped";
}

// A split takes every node it needs before it changes anything: when the pool cannot give the
// last of them, those it took go back, and the ladder and the pool are exactly as they were.
TEST(SplitFailure, NodesTakenBeforeTheFailureGoBack) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    BlockPool pool;
    Access::move_to_slabs(pool);  // its blocks come from mappings, which the test makes fail
    Ladder ladder = Access::make_ladder(Side::Buy);
    const internal::ReleaseAtEnd release_ladder(ladder, pool);
    for (std::size_t n = 0; n < c.levels; ++n)
      Access::rest(ladder, 1000 + n, RestingOrder{n + 1, 0.0, 0, 1}, pool);
    ASSERT_EQ(Access::structure_violation(ladder), "");

    // Every block the pool can give without mapping more, then `nodes_to_spare` of them back:
    // the slab they go back to holds others still, so nothing is idle.
    std::vector<void*> fillers;
    {
      const ArmedFailure no_mappings(Allocator::Mmap, 1);
      while (void* block = pool.try_acquire(kNodeClass))
        fillers.push_back(block);
    }
    for (std::size_t n = 0; n < c.nodes_to_spare; ++n) {
      pool.release(fillers.back(), kNodeClass);
      fillers.pop_back();
    }
    const PoolCounts before(pool);
    const std::vector<Ticks> prices = prices_of(ladder);
    ASSERT_EQ(before.idle_slabs, 0U);

    const Ticks best = 1000 + c.levels;
    {
      const ArmedFailure no_mappings(Allocator::Mmap, 1);
      EXPECT_THROW(Access::rest(ladder, best, RestingOrder{c.levels + 1, 0.0, 0, 1}, pool),
                   std::bad_alloc);
    }
    EXPECT_EQ(PoolCounts(pool), before);
    EXPECT_EQ(Access::structure_violation(ladder), "");
    EXPECT_EQ(prices_of(ladder), prices);
    EXPECT_EQ(ladder.order_count(), c.levels);

    // With memory back the same level rests.
    Access::rest(ladder, best, RestingOrder{c.levels + 1, 0.0, 0, 1}, pool);
    EXPECT_EQ(Access::structure_violation(ladder), "");
    EXPECT_EQ(ladder.best_ticks(), best);
    EXPECT_EQ(ladder.level_count(), c.levels + 1);
    for (void* block : fillers)
      pool.release(block, kNodeClass);
  }
}

// ==== upkeep that finds no memory =============================================================

// A book shrinking back to the heap while the heap refuses every block: the move stops with the
// book whole in its slabs, and the next try waits until its blocks in use have changed by a
// quarter, so that the submissions in between do not each walk the book to fail again. With
// memory back the book moves to the heap.
TEST(StarvedUpkeep, WaitsForTheBookToChangeByAQuarterBeforeItTriesAgain) {
  OrderBook book("X");
  const BlockPool& pool = Access::storage(book);
  // 5000 bid levels of one order: about 330 KiB of leaves, past the heap's limit.
  constexpr std::size_t kLevels = 5000;
  for (std::size_t n = 0; n < kLevels; ++n)
    book.submit_order(Side::Buy, ticks_to_price(Ticks{100'000} + n), 1);
  ASSERT_TRUE(pool.uses_slabs());

  // Take the best level, one order and one fill: nothing allocates but the upkeep.
  std::size_t left = kLevels;
  auto take_best = [&] {
    --left;
    book.submit_order(Side::Sell, ticks_to_price(Ticks{100'000} + left), 1);
  };
  while (left > 600)
    take_best();
  ASSERT_TRUE(pool.uses_slabs());
  {
    // From 600 levels to 100: the book falls under the heap's return threshold at about 490.
    const ArmedFailure no_heap(Allocator::OperatorNew, 1);
    while (left > 100)
      take_best();
    EXPECT_TRUE(no_heap.failed());
    // A try a quarter of the way: 490, 370, 280, 210, 155, 117 levels; one a submission would
    // be about 390.
    EXPECT_LE(no_heap.calls(), 8U);
    EXPECT_TRUE(pool.uses_slabs());
    EXPECT_EQ(book.total_bid_orders(), 100U);
    EXPECT_EQ(pool.heap_bytes() + pool.slabs()->bytes_in_use(), pool.bytes_in_use());
  }
  while (left > 50 && pool.uses_slabs())
    take_best();
  EXPECT_FALSE(pool.uses_slabs());
  EXPECT_EQ(book.storage_bytes(), pool.bytes_in_use());
  EXPECT_EQ(book.best_bid(), ticks_to_price(Ticks{100'000} + left - 1));
}

// ==== the spare buffer of a thread's trade lists ================================================

// Heap allocations of the calls in `work`, counted by the failing allocator armed never to fail.
template <typename Work>
std::uint64_t allocations_of(Work&& work) {
  const ArmedFailure counting(Allocator::OperatorNew, std::numeric_limits<std::uint64_t>::max());
  work();
  return counting.calls();
}

TradeList list_of(std::size_t fills) {
  TradeList list;
  for (std::size_t n = 0; n < fills; ++n)
    list.append_blank().trade_id = n + 1;
  return list;
}

// The spare a thread holds, told by what a fresh list spends: none while its fills fit the spare
// it takes on its second fill, one allocation for the fill past it. Returns a message, empty when
// the spare holds exactly `capacity` fills.
std::string spare_differs(std::size_t capacity) {
  TradeList probe;
  const std::uint64_t within = allocations_of([&] {
    for (std::size_t n = 0; n < capacity; ++n)
      probe.append_blank();
  });
  const std::uint64_t past = allocations_of([&] { probe.append_blank(); });
  if (within == 0 && past == 1) return {};
  return std::to_string(within) + " allocations for " + std::to_string(capacity) + " fills and " +
         std::to_string(past) + " for one more";
}

// The fills of the largest buffer a spare may hold: buffers start at 8 fills and double.
std::size_t largest_spare_fills() {
  std::size_t fills = 8;
  while (2 * fills * sizeof(Trade) <= TradeList::kSpareBytes)
    fills *= 2;
  return fills;
}

struct SpareCase {
  const char* name;
  std::vector<std::size_t> lists;  // fills of lists built in this order, alive together
  bool first_dies_first;           // else the lists die newest first
  std::size_t spare;               // fills of the buffer the thread keeps in the end
};

// Each list's buffer starts at 8 fills and doubles as it fills, the buffer it leaves becoming the
// spare while larger than the spare held; a list takes the spare whole on its second fill when
// it is large enough. So a list of 64 fills ends with a buffer of 64 and leaves the spare at 32,
// and a list of 16 built after it takes that 32.
std::vector<SpareCase> spare_cases() {
  const std::size_t largest = largest_spare_fills();
  return {
      {"one list of 5: its buffer of 8 is kept and fits a list of 8", {5}, true, 8},
      {"the larger buffer dies first and stays", {64, 16}, true, 64},
      {"the larger buffer dies last and replaces the smaller", {64, 16}, false, 64},
      {"a buffer past the bound is freed, the largest within it stays",
       {largest + 1},
       true,
       largest},
  };
}

// Which buffer a thread keeps as its spare: the larger of the one it holds and the one a dying
// list leaves, and none larger than TradeList::kSpareBytes. Each case runs on a thread of its
// own, whose spare starts empty.
TEST(TradeListSpare, KeepsTheLargerBufferWithinTheBound) {
  for (const SpareCase& c : spare_cases()) {
    SCOPED_TRACE(c.name);
    std::string differs;
    std::thread([&] {
      {
        std::vector<TradeList> lists;
        lists.reserve(c.lists.size());
        for (const std::size_t fills : c.lists)
          lists.push_back(list_of(fills));
        if (c.first_dies_first) {
          for (TradeList& list : lists)
            list = TradeList{};
        } else {
          for (std::size_t n = lists.size(); n-- > 0;)
            lists[n] = TradeList{};
        }
      }
      differs = spare_differs(c.spare);
    }).join();
    EXPECT_EQ(differs, "");
  }
}

// A thread's spare is its own: another thread's lists neither take it nor leave theirs to it, and
// that thread's end frees only its own.
TEST(TradeListSpare, EachThreadKeepsItsOwn) {
  std::uint64_t other_allocations = 0;
  std::string differs;
  std::thread([&] {
    (void)list_of(64);  // dies at once: a spare of 64
    std::thread([&] { other_allocations = allocations_of([] { (void)list_of(2); }); }).join();
    differs = spare_differs(64);
  }).join();
  EXPECT_EQ(other_allocations, 1U);  // its own first buffer: no spare on that thread
  EXPECT_EQ(differs, "");
}

// A taker that fills tens of thousands of orders, its list growing from 8 fills through every
// doubling: with the allocator failing from each call on in turn, each failed attempt leaves the
// book as it was; once it completes, the same sweep again allocates nothing, its list started
// from the buffer the last one left.
TEST(TradeListSpare, ALargeSweepThroughFailuresLeavesTheBookAndThenRepeatsWithoutAllocating) {
  constexpr std::uint32_t kOrders = 30'000;  // 2.1 MB of fills, a buffer of 32768 at its largest
  std::string failed;
  std::uint64_t failures = 0;
  std::uint64_t repeat_allocations = 1;
  std::thread([&] {  // a thread of its own, whose spare starts empty
    OrderBook book("RELIANCE");
    const auto rest_asks = [&] {
      for (std::uint32_t n = 0; n < kOrders; ++n)
        (void)book.submit_order(Side::Sell, 100.0 + 0.01 * (n % 50), 1);
    };
    rest_asks();
    const std::size_t in_use = Access::storage(book).bytes_in_use();
    for (std::uint64_t first_failing = 1;; ++first_failing) {
      try {
        const ArmedFailure failure(Allocator::OperatorNew, first_failing);
        const SubmitResult taken = book.submit_order(Side::Buy, 101.0, kOrders);
        if (taken.trades.size() != kOrders) failed = "the sweep filled too few";
        break;
      } catch (const std::bad_alloc&) {
        ++failures;
        if (book.total_ask_orders() != kOrders || book.next_trade_id != 1 ||
            Access::storage(book).bytes_in_use() != in_use) {
          failed = "failure from allocation " + std::to_string(first_failing) + " changed the book";
          return;
        }
      }
    }
    rest_asks();
    repeat_allocations =
        allocations_of([&] { (void)book.submit_order(Side::Buy, 101.0, kOrders); });
  })
      .join();
  EXPECT_EQ(failed, "");
  // Each failed attempt's list leaves its largest buffer as the spare, which the next attempt
  // starts from: the walk fails a few times, not once for each doubling.
  EXPECT_GT(failures, 0U);
  EXPECT_EQ(repeat_allocations, 0U);
}

struct KeptCase {
  const char* name;
  std::uint32_t fills;
};

// A sweep of 30000 fills leaves its buffer of 32768 as the thread's spare, and a shorter taker
// after it takes that spare whole. What the book hands back holds room for its own fills only and
// the spare goes back: otherwise each result kept here would hold 2.3 MB, and the next large sweep
// would grow its list from 8 fills again. A copy of the short list leaves the spare alone too.
TEST(TradeListSpare, AResultKeptAfterALargeSweepHoldsRoomForItsOwnFills) {
  const std::array<KeptCase, 4> cases = {{
      {"two fills: a buffer of 8", 2},
      {"one past the first buffer", 9},
      {"a few hundred", 300},
      {"just short of a sixteenth of the spare", 2047},
  }};
  constexpr std::uint32_t kSweep = 30'000;
  std::vector<std::string> failures;
  std::uint64_t sweep_allocations = 1;
  std::thread([&] {  // a thread of its own, whose spare starts empty
    OrderBook book("RELIANCE");
    const auto take = [&](std::uint32_t orders) {
      for (std::uint32_t n = 0; n < orders; ++n)
        (void)book.submit_order(Side::Sell, 100.0, 1);
      return book.submit_order(Side::Buy, 100.0, orders);
    };
    std::vector<TradeList> kept;  // every short list at once, as a caller keeping them
    kept.reserve(2 * cases.size());
    const auto check = [&](const KeptCase& c, const TradeList& list, const char* which) {
      const std::size_t room = malloc_usable_size(const_cast<Trade*>(list.data()));
      const std::size_t most =
          TradeList::kMostSlack * std::max<std::size_t>(c.fills, 8) * sizeof(Trade);
      if (list.size() != c.fills || room > most)
        failures.push_back(std::string(c.name) + ", " + which + ": " + std::to_string(room) +
                           " bytes");
    };
    for (const KeptCase& c : cases) {
      (void)take(kSweep);
      check(c, kept.emplace_back(take(c.fills).trades), "the result");
      check(c, kept.emplace_back(kept.back()), "a copy");
    }
    for (std::uint32_t n = 0; n < kSweep; ++n)
      (void)book.submit_order(Side::Sell, 100.0, 1);
    sweep_allocations = allocations_of([&] { (void)book.submit_order(Side::Buy, 100.0, kSweep); });
  })
      .join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(sweep_allocations, 0U);  // the spare is still the thread's
}

// Shedding the spare's room is the one allocation of such a submission, after it has committed:
// when it fails, the submission still completes with its fills, in the spare's buffer.
TEST(TradeListSpare, ShortOfMemoryAResultKeepsTheSpareItTook) {
  std::string failed;
  std::thread([&] {
    OrderBook book("RELIANCE");
    for (std::uint32_t n = 0; n < 3000; ++n)
      (void)book.submit_order(Side::Sell, 100.0, 1);
    (void)book.submit_order(Side::Buy, 100.0, 3000);  // leaves a spare of 4096 fills
    (void)book.submit_order(Side::Sell, 100.0, 1);
    (void)book.submit_order(Side::Sell, 100.5, 1);
    const ArmedFailure failure(Allocator::OperatorNew, 1);
    const SubmitResult taken = book.submit_order(Side::Buy, 100.5, 2);
    if (!failure.failed()) failed = "nothing was asked of the allocator";
    if (taken.trades.size() != 2 || taken.trades[1].price != 100.5 || book.total_ask_orders() != 0)
      failed = "the submission did not complete";
  }).join();
  EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace orvane
