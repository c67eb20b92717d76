// The pool as a book sees it: a small book's blocks on the heap, a deep book's in slabs, the
// moves between them, and what each costs.
#include "orvane/detail/block_pool.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "orvane/internal/storage_access.hpp"
#include "orvane/order_book.hpp"
#include "support/book_checks.hpp"

namespace orvane {
namespace {

using detail::BlockPool;
using test_support::book_snapshot;
using test_support::book_violation;
using Access = internal::StorageAccess;

const BlockPool& pool_of(const OrderBook& book) {
  return Access::storage(book);
}

// The pool's own promise after every submission: a book on the heap holds exactly its blocks and
// at most the heap's limit of them, a book in slabs holds no heap block and at least the return
// threshold in blocks.
std::string pool_violation(const OrderBook& book) {
  const BlockPool& pool = pool_of(book);
  if (!pool.uses_slabs()) {
    if (pool.heap_bytes() > BlockPool::kHeapLimitBytes) return "heap past its limit";
    if (book.storage_bytes() != pool.heap_bytes())
      return std::to_string(book.storage_bytes()) + " held for " +
             std::to_string(pool.heap_bytes()) + " in use";
    if (pool.mapped_bytes() != 0) return "mapped without slabs";
    return {};
  }
  if (pool.heap_bytes() != 0) return "heap blocks kept beside slabs";
  if (pool.bytes_in_use() < BlockPool::kHeapReturnBytes) return "slabs for a small book";
  return {};
}

TEST(BlockPool, AnEmptyBookHoldsNothingAndASmallOneItsBlocks) {
  OrderBook book("RELIANCE");
  EXPECT_EQ(book.storage_bytes(), 0U);
  book.submit_order(Side::Buy, 2975.0, 10);
  book.submit_order(Side::Sell, 2980.0, 10);
  // A side's first leaf is a 24-byte header and room for one level of 64 bytes, the level's
  // first order inline in it.
  const auto leaf = [](std::size_t room) -> std::size_t { return 24 + 64 * room; };
  constexpr std::size_t kOrderBlock = 44;
  EXPECT_EQ(book.storage_bytes(), 2 * leaf(1));
  // A second level a side: each root leaf moves to room for two, its old block given back.
  book.submit_order(Side::Buy, 2974.0, 10);
  book.submit_order(Side::Sell, 2981.0, 10);
  EXPECT_EQ(book.storage_bytes(), 2 * leaf(2));
  // A second order on a level takes a block of one order: 44 of its 64 bytes on the heap, a
  // 16-byte header and the order's 28.
  book.submit_order(Side::Buy, 2975.0, 10);
  EXPECT_EQ(book.storage_bytes(), 2 * leaf(2) + kOrderBlock);
  book.submit_order(Side::Buy, 2974.0, 10);
  book.submit_order(Side::Sell, 2980.0, 10);
  EXPECT_EQ(book.storage_bytes(), 2 * leaf(2) + 3 * kOrderBlock);
  // Three, four, then seven levels a side: the leaves grow one level at a time up to three,
  // then to room for five and seven.
  book.submit_order(Side::Buy, 2973.0, 10);
  EXPECT_EQ(book.storage_bytes(), leaf(3) + leaf(2) + 3 * kOrderBlock);
  book.submit_order(Side::Buy, 2972.0, 10);
  EXPECT_EQ(book.storage_bytes(), leaf(5) + leaf(2) + 3 * kOrderBlock);
  for (int level = 0; level < 3; ++level)
    book.submit_order(Side::Buy, 2969.0 - level, 10);
  for (int level = 0; level < 5; ++level)
    book.submit_order(Side::Sell, 2985.0 + level, 10);
  EXPECT_EQ(book.storage_bytes(), 2 * leaf(7) + 3 * kOrderBlock);
  EXPECT_EQ(pool_violation(book), "");
  // Taking the asks whole gives their leaf back.
  book.submit_order(Side::Buy, 3000.0, 80);
  EXPECT_EQ(book.total_ask_orders(), 0U);
  EXPECT_EQ(book.storage_bytes(), leaf(7) + 2 * kOrderBlock);
  // One bid level left: its leaf shrinks to room for two, and goes when it empties.
  book.submit_order(Side::Sell, 2967.0, 80);
  EXPECT_EQ(book.total_bid_orders(), 1U);
  EXPECT_EQ(book.storage_bytes(), leaf(2));
  book.submit_order(Side::Sell, 2966.0, 10);
  EXPECT_EQ(book.storage_bytes(), 0U);
  EXPECT_EQ(pool_of(book).mapped_bytes(), 0U);
  EXPECT_EQ(book_violation(book), "");
}

// Rests `levels` bid levels of `per_level` orders each, one tick apart from 100.00 up.
void rest_bids(OrderBook& book, std::uint32_t levels, std::uint32_t per_level) {
  for (std::uint32_t level = 0; level < levels; ++level) {
    for (std::uint32_t n = 0; n < per_level; ++n)
      book.submit_order(Side::Buy, 100.0 + level * 0.01, 1);
  }
}

TEST(BlockPool, ABookMovesToSlabsPastTheHeapLimitAndBackWhenItShrinks) {
  OrderBook book("X");
  // 2000 levels of 10 orders: a level's blocks take about 400 bytes on the heap, its place in a
  // leaf 66, so about 930 KB: the book leaves the heap on the way.
  constexpr std::uint32_t kLevels = 2000;
  bool left_heap = false;
  for (std::uint32_t level = 0; level < kLevels; ++level) {
    for (std::uint32_t n = 0; n < 10; ++n) {
      book.submit_order(Side::Buy, 100.0 + level * 0.01, 1);
      ASSERT_EQ(pool_violation(book), "") << level << " levels";
      left_heap = left_heap || pool_of(book).uses_slabs();
    }
  }
  EXPECT_TRUE(left_heap);
  EXPECT_TRUE(pool_of(book).uses_slabs());
  EXPECT_GT(pool_of(book).mapped_bytes(), 0U);
  const auto before = book_snapshot(book);
  ASSERT_EQ(book_violation(book), "");

  // Take all but the 10 lowest levels, the best first, a level at a time.
  for (std::uint32_t level = kLevels - 1; level >= 10; --level) {
    book.submit_order(Side::Sell, 100.0 + level * 0.01, 10);
    ASSERT_EQ(pool_violation(book), "") << level << " levels left";
  }
  EXPECT_FALSE(pool_of(book).uses_slabs());
  EXPECT_EQ(pool_of(book).mapped_bytes(), 0U);
  EXPECT_EQ(book_violation(book), "");
  const auto after = book_snapshot(book);
  const auto kept_bids = std::vector(before.end() - 100, before.end());
  EXPECT_EQ(after, kept_bids);
}

TEST(BlockPool, ASmallSideInSlabsKeepsItsLevelsAsItsLeafGrowsAndShrinks) {
  // A long bid level takes the book to slabs; the asks then grow a level at a time through every
  // room of a small root leaf, and shrink back, each level with a second order in a block of its
  // own beside the leaf in the smallest blocks' slabs. A leaf in a block too small for it would
  // write into its neighbours.
  OrderBook book("X");
  rest_bids(book, 1, 12'000);
  ASSERT_TRUE(pool_of(book).uses_slabs());
  // Whether the asks are levels `first` up to `end`, as rested below.
  const auto asks_are = [&](std::uint32_t first, std::uint32_t end) -> std::string {
    std::uint32_t level = first;
    for (const LadderLevel& at : book.asks.by_priority()) {
      const std::vector<RestingOrder> orders(at.orders.begin(), at.orders.end());
      if (at.ticks != 20'000 + level || orders.size() != 2 || orders[0].quantity != 1 + level ||
          orders[1].quantity != 1'000 + level)
        return "ask level " + std::to_string(level) + " changed";
      ++level;
    }
    return level == end ? "" : "ask levels end at " + std::to_string(level);
  };
  for (std::uint32_t level = 0; level < 20; ++level) {
    book.submit_order(Side::Sell, 200.0 + level * 0.01, 1 + level);
    book.submit_order(Side::Sell, 200.0 + level * 0.01, 1'000 + level);
    ASSERT_EQ(asks_are(0, level + 1), "");
    ASSERT_EQ(book_violation(book) + Access::structure_violation(book.asks), "")
        << level + 1 << " ask levels";
  }
  // Take the asks from the best down: the leaf shrinks as they go.
  for (std::uint32_t level = 0; level < 20; ++level) {
    book.submit_order(Side::Buy, 200.0 + level * 0.01, 1'001 + 2 * level);
    ASSERT_EQ(asks_are(level + 1, 20), "");
    ASSERT_EQ(book_violation(book) + Access::structure_violation(book.asks), "")
        << 19 - level << " ask levels";
  }
  EXPECT_TRUE(pool_of(book).uses_slabs());
  EXPECT_EQ(book.total_bid_orders(), 12'000U);
  EXPECT_EQ(book_violation(book), "");
}

// A bid side rebuilt from the best price outward, far behind its best leaf, finds each new
// level's leaf from the leaf of its last two descents (the best leaf's finger). Through every
// change that moves or frees leaves, the side stays whole: sweeps that take the best leaves, down
// to the finger's and past it, levels at random in between, and the storage's moves to slabs and
// back to the heap.
TEST(BlockPool, ASideRebuiltOutwardStaysWholeThroughSweepsAndStorageMoves) {
  OrderBook book("X");
  std::map<Ticks, std::size_t> model;  // orders at each bid price
  const auto bid = [&](Ticks ticks) {
    book.submit_order(Side::Buy, static_cast<double>(ticks) / 100.0, 1);
    ++model[ticks];
  };
  const auto violation = [&]() {
    std::vector<std::pair<Ticks, std::size_t>> levels;
    for (const LadderLevel& level : book.bids.by_priority())
      levels.emplace_back(level.ticks, level.orders.size());
    const std::vector<std::pair<Ticks, std::size_t>> expected(model.rbegin(), model.rend());
    return book_violation(book) + Access::structure_violation(book.bids) +
           (levels == expected ? "" : "levels differ from the model; ");
  };
  std::mt19937_64 random(7);
  bool in_slabs = false;
  bool back_on_heap = false;
  for (std::size_t round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (Ticks ticks = 100'000; model.size() < 6'000; ++ticks) {  // a deep background
      if (!model.contains(ticks)) bid(ticks);
    }
    in_slabs = in_slabs || pool_of(book).uses_slabs();
    const std::size_t quoted = 100 + 170 * round;
    for (std::size_t n = 0; n < quoted; ++n) {
      bid(300'000 - n);
      if (n % 41 == 0) {
        ASSERT_EQ(violation(), "") << "after " << n << " quotes";
      }
    }
    for (int n = 0; n < 20; ++n)  // levels at random: descents elsewhere
      bid(100'000 + random() % 200'000);
    ASSERT_EQ(violation(), "");
    // Take the quotes; every other round most of the background too, or all but a few levels,
    // which sends the storage back to the heap.
    const std::size_t kept = round % 2 == 0 ? model.size() - quoted : round % 4 == 1 ? 50 : 3'000;
    std::size_t orders = 0;
    auto level = model.end();
    for (std::size_t taken = 0; taken < model.size() - kept; ++taken) {
      --level;
      orders += level->second;
    }
    book.submit_order(Side::Sell, static_cast<double>(level->first) / 100.0,
                      static_cast<std::uint32_t>(orders));
    model.erase(level, model.end());
    back_on_heap = back_on_heap || (in_slabs && !pool_of(book).uses_slabs());
    ASSERT_EQ(violation(), "");
  }
  EXPECT_TRUE(in_slabs);
  EXPECT_TRUE(back_on_heap);
}

TEST(BlockPool, AThinSideGrownAndDrainedToAnyLengthHoldsUnder256BytesALevel) {
  // One order a level, so the side's storage is its root leaf alone: grown to every length up to
  // a full-size leaf, from either end, then drained from the best to every length, each step
  // must keep the leaf under 256 bytes a level it holds (room for under four levels a level).
  for (std::uint32_t grown = 1; grown <= 31; ++grown) {
    for (const bool towards_best : {true, false}) {
      SCOPED_TRACE(std::to_string(grown) + (towards_best ? " towards the best" : " away"));
      OrderBook book("X");
      for (std::uint32_t n = 0; n < grown; ++n) {
        const std::uint32_t level = towards_best ? n : grown - 1 - n;
        book.submit_order(Side::Buy, 100.0 + level * 0.01, 1);
        ASSERT_LT(book.storage_bytes(), 256U * book.bids.level_count());
      }
      for (std::uint32_t left = grown; left > 0; --left) {
        book.submit_order(Side::Sell, 100.0 + (left - 1) * 0.01, 1);
        ASSERT_EQ(book.bids.level_count(), left - 1);
        ASSERT_LT(book.storage_bytes(), 256U * book.bids.level_count() + 1);
        ASSERT_EQ(Access::structure_violation(book.bids), "");
      }
      EXPECT_EQ(book.storage_bytes(), 0U);
    }
  }
}

// Long levels in slabs: a slab holds 16 of the largest blocks of 143 orders each, 2288 orders in
// 64 KiB, under 29 bytes an order. The rest of a book of three long levels (each level's smaller
// blocks, its leaf) takes a slab a size.
TEST(BlockPool, LongLevelsInSlabsTakeUnder29BytesAnOrder) {
  OrderBook book("NIFTY50");
  constexpr std::uint32_t kOrders = 300'000;
  for (std::uint32_t n = 0; n < kOrders; ++n)
    book.submit_order(Side::Buy, 24'500.5 + static_cast<double>(n % 3) * 0.5, 1);
  const BlockPool& pool = pool_of(book);
  ASSERT_TRUE(pool.uses_slabs());
  EXPECT_LE(pool.slabs_in_use(), kOrders / 2288 + 1 + BlockPool::kSizeClasses);
  EXPECT_EQ(book_violation(book), "");
}

// A book told what it will hold maps and populates it at once: filling it then maps nothing and
// its storage stays what was reserved, and it keeps its slabs when it empties.
TEST(BlockPool, AReservedBookFillsWithoutMappingAndKeepsItsSlabs) {
  OrderBook book("NIFTY50");
  constexpr std::size_t kReserved = std::size_t{4} << 20;
  book.reserve_storage(kReserved);
  const BlockPool& pool = pool_of(book);
  ASSERT_TRUE(pool.uses_slabs());
  EXPECT_EQ(pool.mapped_bytes(), kReserved);
  EXPECT_EQ(book.storage_bytes(), kReserved);
  for (std::uint32_t n = 0; n < 120'000; ++n) {  // about 3.4 MB
    book.submit_order(Side::Buy, 24'500.5 + static_cast<double>(n % 3) * 0.5, 1);
    ASSERT_EQ(book.storage_bytes(), kReserved) << "order " << n;
  }
  EXPECT_EQ(pool.mapped_bytes(), kReserved);
  book.submit_order(Side::Sell, 24'500.0, 120'000);
  EXPECT_EQ(book.total_bid_orders(), 0U);
  EXPECT_TRUE(pool.uses_slabs());
  EXPECT_EQ(pool.heap_bytes(), 0U);
  EXPECT_EQ(book_violation(book), "");
}

// A book on the heap that reserves more than the heap serves moves its blocks to slabs at its
// next submission; one that reserves little stays as it is.
TEST(BlockPool, AReserveMovesAHeapBookToSlabsOnlyPastTheHeapLimit) {
  OrderBook book("NIFTY50");
  rest_bids(book, 20, 50);
  const std::size_t held = book.storage_bytes();
  book.reserve_storage(BlockPool::kHeapLimitBytes - held);
  EXPECT_FALSE(pool_of(book).uses_slabs());
  EXPECT_EQ(book.storage_bytes(), held);
  book.reserve_storage(std::size_t{1} << 20);
  ASSERT_TRUE(pool_of(book).uses_slabs());
  book.submit_order(Side::Buy, 50.0, 1);
  EXPECT_EQ(pool_of(book).heap_bytes(), 0U);
  EXPECT_EQ(book.total_bid_orders(), 1001U);
  EXPECT_EQ(book_violation(book), "");
}

// A reserve the system cannot grant throws and leaves the book as it was, on the heap.
TEST(BlockPool, AReserveRefusedLeavesTheBookAsItWas) {
  for (const std::size_t bytes : {std::size_t{1} << 50, ~std::size_t{0} - 4095, ~std::size_t{0}}) {
    SCOPED_TRACE(bytes);
    OrderBook book("NIFTY50");
    rest_bids(book, 3, 3);
    const auto before = book_snapshot(book);
    const std::size_t held = book.storage_bytes();
    EXPECT_THROW(book.reserve_storage(bytes), std::bad_alloc);
    EXPECT_FALSE(pool_of(book).uses_slabs());
    EXPECT_EQ(book.storage_bytes(), held);
    EXPECT_EQ(book_snapshot(book), before);
    book.submit_order(Side::Buy, 100.0, 1);
    EXPECT_EQ(book_violation(book), "");
  }
}

TEST(BlockPool, ChurnOnTheHeapHoldsExactlyTheBlocksInUse) {
  // Levels of two orders take a 64-byte block each; taking them and resting levels of 40 orders
  // (blocks of up to 1 KiB) in turn: the storage follows the blocks, whatever sizes came before.
  OrderBook book("X");
  std::mt19937_64 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::uint32_t per_level = round % 2 == 0 ? 2 : 40;
    const std::uint32_t levels = round % 2 == 0 ? 300 : 15;
    const double base = 100.0 + static_cast<double>(random() % 100) * 0.01;
    for (std::uint32_t level = 0; level < levels; ++level) {
      for (std::uint32_t n = 0; n < per_level; ++n) {
        book.submit_order(Side::Sell, base + level * 0.01, 1);
        ASSERT_EQ(pool_violation(book), "");
      }
    }
    book.submit_order(Side::Buy, 1000.0, levels * per_level);
    ASSERT_EQ(pool_violation(book), "");
    ASSERT_EQ(book.total_ask_orders(), 0U);
    ASSERT_EQ(book.storage_bytes(), 0U);
    ASSERT_EQ(book_violation(book), "");
  }
  EXPECT_FALSE(pool_of(book).uses_slabs());
}

// A level's blocks hold at most 256 bytes an order whatever its past. Every level of a book is
// built to a different length, 1 to 260 orders (blocks of every size), then drained from the
// front to a fraction of it, so that levels stop on either side of each block boundary and of the
// quarter at which a level moves its few orders to one block; the books cross the heap's limit.
TEST(BlockPool, LevelsDrainedFromEveryLengthStayWithinTheBound) {
  // A level keeps a 1 / `part` of its orders (and one more), the newest.
  for (std::uint32_t part : {2U, 3U, 4U, 5U, 8U, 127U}) {
    SCOPED_TRACE(part);
    OrderBook book("X");
    for (std::uint32_t length = 1; length <= 260; ++length) {
      // Each level a new best ask, so that a buy at its price takes from it alone.
      const double price = 200.0 - length * 0.01;
      for (std::uint32_t n = 0; n < length; ++n)
        book.submit_order(Side::Sell, price, 1);
      const std::uint32_t keep = std::min(length, length / part + 1);
      book.submit_order(Side::Buy, price, length - keep);
      ASSERT_EQ(book.asks.by_priority().begin()->orders.size(), keep);
      ASSERT_EQ(book_violation(book), "") << length << " orders, " << keep << " kept";
    }
    if (!pool_of(book).uses_slabs()) {
      EXPECT_EQ(book.storage_bytes(), pool_of(book).heap_bytes());
    }
  }
}

TEST(BlockPool, MovedAndMoveAssignedBooksKeepTheirOrdersAndFreeTheirStorage) {
  for (const std::uint32_t levels : {0U, 3U, 40U, 3000U}) {
    SCOPED_TRACE(levels);
    OrderBook source("A");
    rest_bids(source, levels, 2);
    const auto orders = book_snapshot(source);
    const std::size_t bytes = source.storage_bytes();

    OrderBook moved(std::move(source));
    EXPECT_EQ(book_snapshot(moved), orders);
    EXPECT_EQ(moved.storage_bytes(), bytes);
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): what is left
    EXPECT_EQ(source.storage_bytes(), 0U);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.Move): a moved-from book is empty and usable
    source.submit_order(Side::Sell, 1.0, 1);
    EXPECT_EQ(book_violation(source), "");

    // Onto a book with orders of its own: its storage is freed (LeakSanitizer would say so).
    OrderBook target("B");
    rest_bids(target, 50, 3);
    target = std::move(moved);
    EXPECT_EQ(book_snapshot(target), orders);
    EXPECT_EQ(target.storage_bytes(), bytes);
    target.submit_order(Side::Sell, 0.0, 1);
    EXPECT_EQ(book_violation(target), "");
  }
}

// Anonymous resident kilobytes and mappings of this process, from /proc/self.
std::size_t rss_anon_kib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "RssAnon:") {
      std::size_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

std::size_t mappings() {
  std::ifstream maps("/proc/self/maps");
  std::size_t lines = 0;
  for (std::string line; std::getline(maps, line);)
    ++lines;
  return lines;
}

TEST(BlockPool, BooksMadeFilledAndDestroyedInALoopGiveEverythingBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back in its quarantine";
#endif
  // A small book and one that moves to slabs, made and destroyed again and again: the heap,
  // the mappings and resident memory end where they were after the first round.
  auto round = [] {
    OrderBook small("SMALL");
    rest_bids(small, 5, 2);
    small.submit_order(Side::Sell, 0.0, 3);
    OrderBook deep("DEEP");
    rest_bids(deep, 3000, 3);
    deep.submit_order(Side::Sell, 0.0, 1000);
  };
  for (int n = 0; n < 10; ++n)  // the heap settles: its own caches, the trade list's spare
    round();
  const std::size_t heap = mallinfo2().uordblks;
  const std::size_t maps = mappings();
  const std::size_t rss = rss_anon_kib();
  for (int n = 0; n < 400; ++n)
    round();
  // The heap counts blocks its thread cache holds as in use, so allow for that cache; a leak of
  // even the smallest block a round (64 bytes with the heap's header) would be 25 KiB.
  EXPECT_LE(mallinfo2().uordblks, heap + (std::size_t{16} << 10));
  EXPECT_EQ(mappings(), maps);
  EXPECT_LE(rss_anon_kib(), rss + 1024);  // the heap's own caches may move a little
}

TEST(BlockPool, AHundredThousandSmallBooksCostWhatTheyHold) {
  std::vector<OrderBook> books;
  books.reserve(100'000);
  const std::size_t maps = mappings();
  std::size_t storage = 0;
  for (std::size_t n = 0; n < 100'000; ++n) {
    OrderBook& book = books.emplace_back("B" + std::to_string(n));
    book.submit_order(Side::Buy, 99.0, 5);
    book.submit_order(Side::Sell, 101.0, 5);
    storage += book.storage_bytes();
  }
  EXPECT_EQ(storage, 100'000U * 176U);  // two one-level leaves of 88 bytes each
  EXPECT_LE(mappings(), maps + 64);     // the heap's own growth, never a mapping per book
}

}  // namespace
}  // namespace orvane
