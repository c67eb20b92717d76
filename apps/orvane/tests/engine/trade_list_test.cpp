#include "orvane/trade_list.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace orvane {
namespace {

TradeList list_of(std::size_t fills) {
  TradeList list;
  for (std::size_t i = 0; i < fills; ++i) {
    Trade& trade = list.append_blank();
    trade.symbol = Symbol("RELIANCE");
    trade.trade_id = i + 1;
    trade.quantity = 10;
  }
  return list;
}

// With no fill, one inline fill or several on the heap, a move hands every fill over and leaves
// the source empty, whether it builds a new list or replaces an old one.
TEST(TradeList, MovedFromListIsEmpty) {
  for (const std::size_t fills : {0U, 1U, 3U}) {
    SCOPED_TRACE(fills);
    TradeList source = list_of(fills);
    const TradeList built(std::move(source));
    EXPECT_EQ(built, list_of(fills));
    EXPECT_TRUE(source.empty());              // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.begin(), source.end());  // NOLINT(clang-analyzer-cplusplus.Move)

    TradeList again = list_of(fills);
    TradeList replaced = list_of(2);
    replaced = std::move(again);
    EXPECT_EQ(replaced, list_of(fills));
    EXPECT_TRUE(again.empty());  // NOLINT(bugprone-use-after-move)
  }
}

// The first fill stays first when a second one moves the list to the heap, and lists are equal
// only fill for fill: a list never equals a longer one that starts with it.
TEST(TradeList, KeepsFillsInOrderAndComparesThemAll) {
  for (const std::size_t fills : {1U, 2U, 5U}) {
    SCOPED_TRACE(fills);
    const TradeList list = list_of(fills);
    ASSERT_EQ(list.size(), fills);
    std::uint64_t expected_id = 1;
    for (const Trade& trade : list)
      EXPECT_EQ(trade.trade_id, expected_id++);
    EXPECT_EQ(list.front().trade_id, 1U);
    EXPECT_EQ(list.back().trade_id, fills);

    const TradeList shorter = list_of(fills - 1);
    EXPECT_FALSE(shorter == list);
    EXPECT_FALSE(list == shorter);
    TradeList changed = list_of(fills);
    changed[fills - 1].quantity = 11;
    EXPECT_FALSE(changed == list);
  }
}

TEST(TradeList, MoveIntoItselfKeepsTheFills) {
  for (const std::size_t fills : {1U, 3U}) {
    SCOPED_TRACE(fills);
    TradeList list = list_of(fills);
    TradeList& same = list;
    list = std::move(same);
    EXPECT_EQ(list, list_of(fills));
  }
}

}  // namespace
}  // namespace orvane
