// Counters that must never wrap end the process with a report instead.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "orvane/checked.hpp"
#include "orvane/fatal.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"
#include "scoped_environment_variable.hpp"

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

// The switch is read once per process, so each case runs in a freshly started child.
TEST(FatalErrorDeathTest, ReportIsUnchangedWithoutTheBacktraceSwitch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"0"}, std::optional<std::string>{"yes"}}) {
    SCOPED_TRACE(value.value_or("unset"));
    const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", value);
    EXPECT_DEATH(fatal_error("something broke"),
                 "^thread 'main' failed at apps/orvane/tests/engine/fatal_test.cpp:[0-9]+:[0-9]+:\n"
                 "something broke\n$");
  }
}

// "1": the trace starts at the function that raised the error, the account's purchase, where the
// holding overflows (checked_add has a frame of its own only where it is not inlined), and ends
// at main. "full": every frame, the capturing and reporting ones too, with addresses and offsets.
TEST(FatalErrorDeathTest, BacktraceSwitchAddsTheTraceOfTheRaisingFunction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("X", std::numeric_limits<std::uint32_t>::max(), 0.0).has_value());
  struct Case {
    const char* value;
    const char* trace;
  };
  const auto cases = std::to_array<Case>({
      {"1",
       "   0: (unsigned int orvane::checked_add<unsigned int>\\([^\n]*\n   1: )?"
       "orvane::Portfolio::apply_buy\\(std::basic_string_view<[^\n]*\\)\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: main\n$"},
      {"full",
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} orvane::capture_stack_frames\\([^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*"
       "[ 0-9]+: 0x[0-9a-f]{16} orvane::fatal_error\\([^\n]*\\)\\+0x[0-9a-f]+ \\([^\n]*\\)\n"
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

// Memory exhaustion allocates nothing while reporting, so its trace keeps the names mangled.
TEST(FatalErrorDeathTest, MemoryExhaustionTraceKeepsNamesMangled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", "1");
  EXPECT_DEATH(fatal_memory_exhausted(),
               "^thread 'main' failed at [^\n]*\nmemory allocation failed\n"
               "stack backtrace:\n( +[0-9]+: [^:\n]*\n)*[ 0-9]+: main\n$");
}

TEST(CheckedAdd, ReturnsTheSumUpToTheLimit) {
  EXPECT_EQ(checked_add(kMaxId - 1, std::uint64_t{1}), kMaxId);
  EXPECT_EQ(checked_add(std::uint32_t{2}, std::uint32_t{3}), 5U);
}

}  // namespace
}  // namespace orvane
