#include "orvane/price_level.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/internal/storage_access.hpp"
#include "support/address_space_limit.hpp"

namespace orvane {
namespace {

using detail::BlockPool;

using Access = internal::StorageAccess;

std::vector<std::uint64_t> ids_of(const PriceLevel& level) {
  std::vector<std::uint64_t> ids;
  for (const RestingOrder& order : level)
    ids.push_back(order.id);
  return ids;
}

RestingOrder order_with_id(std::uint64_t id) {
  return RestingOrder{id, 1.0, 0, 1};
}

// Removal counts that end on, just before and just after the inline order and the boundaries of
// the growing blocks (1, 4, 8, 17, 36, 72, 143 orders: they end after 2, 6, 14, 31, 67, 139 and
// 282 orders), and ones that leave a block almost empty.
TEST(PriceLevel, KeepsArrivalOrderAcrossBlockBoundaries) {
  for (const std::size_t first_pop : std::initializer_list<std::size_t>{
           0, 1, 2, 3, 5, 6, 13, 14, 30, 31, 32, 66, 67, 138, 139, 281, 282, 283, 340, 399}) {
    SCOPED_TRACE(first_pop);
    BlockPool pool;
    PriceLevel level;
    const internal::ReleaseAtEnd release_level(level, pool);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t id = 1; id <= 400; ++id) {
      Access::push_back(level, order_with_id(id), pool);
      expected.push_back(id);
    }
    Access::pop_front(level, first_pop, pool);
    expected.erase(expected.begin(), expected.begin() + static_cast<long>(first_pop));
    for (std::uint64_t id = 1000; id < 1200; ++id) {
      Access::push_back(level, order_with_id(id), pool);
      expected.push_back(id);
      if (id % 7 == 0) {  // drain and refill in step, as a level at the best price does
        Access::pop_front(level, 3, pool);
        expected.erase(expected.begin(), expected.begin() + 3);
      }
    }
    EXPECT_EQ(ids_of(level), expected);
    EXPECT_EQ(level.size(), expected.size());
    EXPECT_EQ(level.front().id, expected.front());
    Access::pop_front(level, level.size(), pool);
    EXPECT_TRUE(level.empty());
    EXPECT_TRUE(ids_of(level).empty());
    EXPECT_EQ(pool.slabs_in_use(), 0U);  // every block went back
  }
}

// Removing no orders is a removal like any other: it keeps every order, whether the level holds
// its one order inline or more in blocks.
TEST(PriceLevel, RemovingNoOrdersKeepsEveryOrder) {
  for (const std::size_t orders : std::initializer_list<std::size_t>{1, 2, 4, 130}) {
    SCOPED_TRACE(orders);
    BlockPool pool;
    PriceLevel level;
    const internal::ReleaseAtEnd release_level(level, pool);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t id = 1; id <= orders; ++id) {
      Access::push_back(level, order_with_id(id), pool);
      expected.push_back(id);
    }
    Access::pop_front(level, 0, pool);
    EXPECT_EQ(ids_of(level), expected);
    EXPECT_EQ(level.size(), orders);
    Access::pop_front(level, 1, pool);  // and the level goes on from its second order
    expected.erase(expected.begin());
    EXPECT_EQ(ids_of(level), expected);
    Access::pop_front(level, 0, pool);
    EXPECT_EQ(ids_of(level), expected);
  }
}

TEST(PriceLevel, EmptiedLevelCanBeRefilled) {
  BlockPool pool;
  PriceLevel level;
  const internal::ReleaseAtEnd release_level(level, pool);
  for (int round = 0; round < 3; ++round) {
    for (std::uint64_t id = 1; id <= 100; ++id)
      Access::push_back(level, order_with_id(id), pool);
    Access::pop_front(level, 40, pool);
    Access::pop_front(level, 60, pool);
    EXPECT_TRUE(level.empty());
  }
  Access::push_back(level, order_with_id(7), pool);
  EXPECT_EQ(ids_of(level), std::vector<std::uint64_t>{7});
}

TEST(PriceLevel, FirstOrderTakesNoBlock) {
  BlockPool pool;
  PriceLevel level;
  const internal::ReleaseAtEnd release_level(level, pool);
  Access::push_back(level, order_with_id(1), pool);
  EXPECT_EQ(pool.bytes_in_use(), 0U);
  EXPECT_EQ(level.front().id, 1U);
  Access::push_back(level, order_with_id(2), pool);
  EXPECT_EQ(pool.bytes_in_use(), detail::OrderBlock::bytes_of(0));  // its used bytes, on the heap
  Access::pop_front(level, 1, pool);  // the inline order leaves; the queue goes on from the block
  EXPECT_EQ(ids_of(level), std::vector<std::uint64_t>{2});
  Access::push_back(level, order_with_id(3), pool);
  EXPECT_EQ(ids_of(level), (std::vector<std::uint64_t>{2, 3}));
}

TEST(PriceLevel, DrainedLevelMovesItsFewOrdersToOneSmallBlock) {
  // 170 orders: one inline, then blocks of 1, 4, 8, 17, 36, 72 and 31 orders in a block of 143.
  // Removing 137 leaves 2 in the 72-order block and 31 in the 143-order one: 33 orders in 215
  // slots, which move to one block of 36.
  BlockPool pool;
  PriceLevel level;
  const internal::ReleaseAtEnd release_level(level, pool);
  for (std::uint64_t id = 1; id <= 170; ++id)
    Access::push_back(level, order_with_id(id), pool);
  Access::pop_front(level, 137, pool);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t id = 138; id <= 170; ++id)
    expected.push_back(id);
  EXPECT_EQ(ids_of(level), expected);
  EXPECT_EQ(pool.bytes_in_use(), detail::OrderBlock::bytes_of(4));  // one block left, of 36 orders
  Access::push_back(level, order_with_id(171), pool);
  expected.push_back(171);
  EXPECT_EQ(ids_of(level), expected);
}

// Acquires blocks of every size until the pool has none to give and the system refuses more.
void exhaust(BlockPool& pool, std::vector<void*>& blocks) {
  for (std::size_t size_class = BlockPool::kSizeClasses; size_class-- > 0;) {
    try {
      for (;;)
        blocks.push_back(pool.acquire(size_class));
    } catch (const std::bad_alloc&) {
      continue;
    }
  }
}

// A level left sparse by a removal when no memory is left: the removal, which cannot fail,
// completes and the level keeps its orders in the blocks it has.
void drain_with_no_memory_left() {
  BlockPool pool;
  // Blocks from slabs, so that exhausting the pool leaves the heap the test itself uses.
  Access::move_to_slabs(pool);
  PriceLevel level;
  const internal::ReleaseAtEnd release_level(level, pool);
  std::vector<void*> blocks;
  blocks.reserve(1'000'000);
  // One order inline, then blocks of 1, 4, 8, 17, 36, 72 and 31 of 143 orders.
  for (std::uint64_t id = 1; id <= 170; ++id)
    Access::push_back(level, order_with_id(id), pool);
  test_support::limit_address_space(std::size_t{8} << 20);
  exhaust(pool, blocks);
  Access::pop_front(level, 67, pool);  // the blocks up to 36 orders go back to the pool
  exhaust(pool, blocks);               // and are taken again
  // 2 orders left in the 72-order block and 31 in the 143-order one: sparse, with no block of
  // their size to be had.
  Access::pop_front(level, 70, pool);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t id = 138; id <= 170; ++id)
    expected.push_back(id);
  if (ids_of(level) != expected) std::_Exit(4);
  test_support::lift_address_space_limit();
  Access::push_back(level, order_with_id(171), pool);
  expected.push_back(171);
  if (ids_of(level) != expected) std::_Exit(5);
  std::_Exit(0);
}

TEST(PriceLevelDeathTest, SparseLevelWithNoMemoryLeftKeepsItsBlocks) {
  if (!test_support::address_space_limit_works()) {
    GTEST_SKIP() << "address-space limit under a sanitizer";
  }
  EXPECT_EXIT(drain_with_no_memory_left(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
