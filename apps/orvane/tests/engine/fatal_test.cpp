// Counters that must never wrap end the process with a report instead.
#include <gtest/gtest.h>

#include <limits>

#include "orvane/checked.hpp"
#include "orvane/fatal.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"

namespace orvane {
namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kOverflowReport =
    "thread 'main' failed at .*:[0-9]+:[0-9]+:\nattempt to add with overflow\n";

TEST(FatalErrorDeathTest, ReportNamesThreadLocationAndMessage) {
  EXPECT_DEATH(fatal_error("something broke"),
               "thread .main. failed at "
               "apps/orvane/tests/engine/fatal_test.cpp:[0-9]+:[0-9]+:\nsomething broke\n");
}

TEST(FatalErrorDeathTest, OrderIdCounterDoesNotWrap) {
  OrderBook book("X");
  book.next_order_id = kMaxId;
  EXPECT_DEATH(book.submit_order(Side::Buy, 1.0, 1), kOverflowReport);
}

TEST(FatalErrorDeathTest, TradeIdCounterDoesNotWrap) {
  OrderBook book("X");
  book.submit_order(Side::Sell, 1.0, 1);
  book.next_trade_id = kMaxId;
  EXPECT_DEATH(book.submit_order(Side::Buy, 1.0, 1), kOverflowReport);
}

TEST(FatalErrorDeathTest, HoldingDoesNotWrap) {
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("X", std::numeric_limits<std::uint32_t>::max(), 0.0).has_value());
  EXPECT_DEATH((void)account.apply_buy("X", 1, 0.0), kOverflowReport);
}

TEST(CheckedAdd, ReturnsTheSumUpToTheLimit) {
  EXPECT_EQ(checked_add(kMaxId - 1, std::uint64_t{1}), kMaxId);
  EXPECT_EQ(checked_add(std::uint32_t{2}, std::uint32_t{3}), 5U);
}

}  // namespace
}  // namespace orvane
