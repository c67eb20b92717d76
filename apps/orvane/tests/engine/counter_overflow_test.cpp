// The engine's counters and holdings never wrap: an overflow ends the process with the fatal
// report, whose trace starts at the engine function that raised it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"
#include "support/scoped_environment_variable.hpp"

namespace orvane {
namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kOverflowReport =
    "thread 'main' failed at .*:[0-9]+:[0-9]+:\nattempt to add with overflow\n";

TEST(CounterOverflowDeathTest, OrderIdCounterDoesNotWrap) {
  OrderBook book("X");
  book.next_order_id = kMaxId;
  EXPECT_DEATH(book.submit_order(Side::Buy, 1.0, 1), kOverflowReport);
}

TEST(CounterOverflowDeathTest, TradeIdCounterDoesNotWrap) {
  OrderBook book("X");
  book.submit_order(Side::Sell, 1.0, 1);
  book.next_trade_id = kMaxId;
  EXPECT_DEATH(book.submit_order(Side::Buy, 1.0, 1), kOverflowReport);
}

TEST(CounterOverflowDeathTest, HoldingDoesNotWrap) {
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("X", std::numeric_limits<std::uint32_t>::max(), 0.0).has_value());
  EXPECT_DEATH((void)account.apply_buy("X", 1, 0.0), kOverflowReport);
}

// "1": the trace starts at the function that raised the error, the account's purchase, where the
// holding overflows (checked_add has a frame of its own only where it is not inlined), and ends
// at main. "full": every frame, the capturing and reporting ones too, with addresses and offsets.
TEST(CounterOverflowDeathTest, BacktraceSwitchAddsTheTraceOfTheRaisingFunction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("X", std::numeric_limits<std::uint32_t>::max(), 0.0).has_value());
  struct Case {
    const char* value;
    const char* trace;
  };
  const auto cases = std::to_array<Case>({
      {"1",
       "   0: (unsigned int orvane::base::checked_add<unsigned int>\\([^\n]*\n   1: )?"
       "orvane::Portfolio::apply_buy\\(std::basic_string_view<[^\n]*\\)\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: main\n$"},
      {"full",
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} orvane::base::capture_stack_frames\\([^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*"
       "[ 0-9]+: 0x[0-9a-f]{16} orvane::base::fatal_error\\([^\n]*\\)\\+0x[0-9a-f]+ \\([^\n]*\\)\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} orvane::Portfolio::apply_buy\\([^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} main\\+0x[^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} _start\\+0x[^\n]*\n$"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", c.value);
    EXPECT_DEATH((void)account.apply_buy("X", 1, 0.0),
                 std::string("^thread 'main' failed at [^\n]*\nattempt to add with overflow\n"
                             "stack backtrace:\n") +
                     c.trace);
  }
}

}  // namespace
}  // namespace orvane
