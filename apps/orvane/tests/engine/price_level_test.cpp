#include "orvane/price_level.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "orvane/order_pool.hpp"

namespace orvane {
namespace {

std::vector<std::uint64_t> ids_of(const PriceLevel& level) {
  std::vector<std::uint64_t> ids;
  for (const RestingOrder& order : level)
    ids.push_back(order.id);
  return ids;
}

RestingOrder order_with_id(std::uint64_t id) {
  return RestingOrder{id, 1.0, 0, 1};
}

TEST(PriceLevel, KeepsArrivalOrderAcrossBlockBoundaries) {
  // Pop counts chosen to end exactly on, just before and just after block boundaries.
  constexpr std::size_t kBlock = OrderBlock::kCapacity;
  for (const std::size_t first_pop : {std::size_t{0}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock}) {
    SCOPED_TRACE(first_pop);
    OrderPool pool;
    PriceLevel level;
    std::vector<std::uint64_t> expected;
    for (std::uint64_t id = 1; id <= 3 * kBlock + 5; ++id) {
      level.push_back(order_with_id(id), pool);
      expected.push_back(id);
    }
    level.pop_front(first_pop, pool);
    expected.erase(expected.begin(), expected.begin() + static_cast<long>(first_pop));
    for (std::uint64_t id = 1000; id < 1000 + kBlock; ++id) {
      level.push_back(order_with_id(id), pool);
      expected.push_back(id);
    }
    EXPECT_EQ(ids_of(level), expected);
    EXPECT_EQ(level.size(), expected.size());
    EXPECT_EQ(level.front().id, expected.front());
    level.pop_front(level.size(), pool);
    EXPECT_TRUE(level.empty());
    EXPECT_TRUE(ids_of(level).empty());
  }
}

TEST(PriceLevel, EmptiedLevelCanBeRefilled) {
  OrderPool pool;
  PriceLevel level;
  for (int round = 0; round < 3; ++round) {
    for (std::uint64_t id = 1; id <= 100; ++id)
      level.push_back(order_with_id(id), pool);
    level.pop_front(40, pool);
    level.pop_front(60, pool);
    EXPECT_TRUE(level.empty());
  }
  level.push_back(order_with_id(7), pool);
  EXPECT_EQ(ids_of(level), std::vector<std::uint64_t>{7});
}

TEST(OrderPool, ReusesReleasedBlocksFirst) {
  OrderPool pool;
  OrderBlock* first = pool.acquire();
  OrderBlock* second = pool.acquire();
  EXPECT_NE(first, second);
  pool.release(first);
  EXPECT_EQ(pool.acquire(), first);
  EXPECT_EQ(first->next, nullptr);
}

}  // namespace
}  // namespace orvane
