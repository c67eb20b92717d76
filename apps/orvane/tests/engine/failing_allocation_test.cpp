// The engine when memory runs out: every operation completes, or throws std::bad_alloc and leaves
// the book (or the account) exactly as it was; noexcept reports ask for no memory.
//
// Each submission of a flow is made with the heap (operator new) or the mappings (mmap) failing
// from its 1st call on, then from its 2nd, and so on until it completes: every allocation point
// of the flow fails once. After each failure the book must agree with the reference model on
// every depth query, every resting order and the id counters, the model never having seen the
// failed call; every submission after it, the flow's own and 1000 more, must agree too.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/base/clock.hpp"
#include "orvane/detail/heap_touch.hpp"
#include "orvane/internal/storage_access.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"
#include "orvane/price.hpp"
#include "support/differential_book.hpp"
#include "support/failing_allocation.hpp"

namespace orvane {
namespace {

using test_support::Allocator;
using test_support::ArmedFailure;
using test_support::DifferentialBook;
using test_support::StorageCheck;

// Held inline by Symbol, and too long for that: every copy of the second one allocates.
constexpr std::string_view kShortSymbol = "NIFTY50";
constexpr std::string_view kLongSymbol = "NSE:RELIANCE-EQ/WEEKLY-OPTIONS";
static_assert(kLongSymbol.size() > 23);

// One call of operator new of 16 bytes: whether it was served.
bool new_serves() {
  try {
    ::operator delete(::operator new(16));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// One call of mmap of a page: whether it was served, and its errno otherwise.
std::optional<int> mmap_refusal() {
  errno = 0;
  void* mapping = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return errno;
  ::munmap(mapping, 4096);
  return std::nullopt;
}

// The failing allocator itself: it serves calls until the K-th one counted while armed, then
// fails every call, the nothrow forms with null, and counts nothing of the other allocator or
// while disarmed. Nothing that may allocate runs while it is armed but the calls under test.
TEST(FailingAllocation, FailsFromTheKthArmedCallOfItsAllocatorOnly) {
  struct Case {
    Allocator allocator;
    std::uint64_t first_failing;
  };
  for (const Case c : {Case{Allocator::OperatorNew, 1}, Case{Allocator::OperatorNew, 3},
                       Case{Allocator::Mmap, 1}, Case{Allocator::Mmap, 3}}) {
    SCOPED_TRACE(c.first_failing);
    SCOPED_TRACE(c.allocator == Allocator::OperatorNew ? "operator new" : "mmap");
    std::vector<bool> new_served;
    std::vector<std::optional<int>> mmap_refused;
    void* nothrow_block = nullptr;
    std::uint64_t calls = 0;
    new_served.reserve(8);
    mmap_refused.reserve(8);
    {
      const ArmedFailure failure(c.allocator, c.first_failing);
      for (int i = 0; i < 4; ++i) {
        new_served.push_back(new_serves());
        mmap_refused.push_back(mmap_refusal());
      }
      nothrow_block = ::operator new(16, std::nothrow);
      calls = failure.calls();
    }
    ::operator delete(nothrow_block);
    EXPECT_EQ(calls, c.allocator == Allocator::OperatorNew ? 5U : 4U);
    for (std::uint64_t call = 1; call <= 4; ++call) {
      SCOPED_TRACE(call);
      const bool fails = call >= c.first_failing;
      const std::size_t i = call - 1;
      EXPECT_EQ(new_served[i], !(fails && c.allocator == Allocator::OperatorNew));
      EXPECT_EQ(mmap_refused[i], fails && c.allocator == Allocator::Mmap
                                     ? std::optional<int>(ENOMEM)
                                     : std::nullopt);
    }
    EXPECT_EQ(nothrow_block == nullptr, c.allocator == Allocator::OperatorNew);
    EXPECT_TRUE(new_serves());
    EXPECT_EQ(mmap_refusal(), std::nullopt);
  }
}

struct Submission {
  Side side;
  double price;
  std::uint32_t quantity;
};

// The price of `ticks` hundredths.
double at(std::int64_t ticks) {
  return static_cast<double>(ticks) / 100.0;
}

// A few short levels on each side of 1000.00, then orders that cross them: several fills each,
// levels taken whole and in part, remainders resting.
std::vector<Submission> narrow_flow() {
  std::vector<Submission> flow;
  for (std::int64_t level = 1; level <= 5; ++level) {
    for (std::int64_t order = 0; order <= level % 3; ++order) {
      const auto quantity = static_cast<std::uint32_t>(10 + order);
      flow.push_back({Side::Sell, at(100'000 + level), quantity});
      flow.push_back({Side::Buy, at(100'000 - level), quantity});
    }
  }
  flow.push_back({Side::Buy, at(100'003), 45});    // two levels and part of the third
  flow.push_back({Side::Sell, at(99'997), 60});    // three levels, the rest rests
  flow.push_back({Side::Buy, at(100'005), 200});   // every ask, the rest rests
  flow.push_back({Side::Sell, at(99'990), 1000});  // every bid, the rest rests
  return flow;
}

// Levels far apart, placed out of price order so that the ladders split and grow inner nodes,
// then orders that take many of them across the gaps.
std::vector<Submission> wide_flow() {
  std::vector<Submission> flow;
  constexpr std::int64_t kLevels = 400;
  constexpr std::int64_t kGap = 7'919;  // ticks between neighbouring levels
  for (std::int64_t i = 0; i < kLevels; ++i) {
    const std::int64_t slot = (i * 163) % kLevels;  // 163 is prime to 400: every slot once
    const auto quantity = static_cast<std::uint32_t>(1 + slot % 9);
    flow.push_back({Side::Sell, at(10'000'000 + slot * kGap), quantity});
    flow.push_back({Side::Buy, at(9'000'000 - slot * kGap), quantity});
  }
  flow.push_back({Side::Buy, at(10'000'000 + 150 * kGap), 400});
  flow.push_back({Side::Sell, at(9'000'000 - 250 * kGap), 1000});
  flow.push_back({Side::Buy, at(10'000'000 + 399 * kGap + 1), 5000});
  return flow;
}

// Thousands of orders at one price among a few short levels, then orders that take part of it
// across its blocks, add to it, take it whole and move past it.
std::vector<Submission> long_level_flow() {
  std::vector<Submission> flow;
  constexpr std::int64_t kPrice = 200'000;
  for (std::int64_t level = 1; level <= 3; ++level) {
    flow.push_back({Side::Sell, at(kPrice + level), 20});
    flow.push_back({Side::Buy, at(kPrice - level), 20});
  }
  for (std::int64_t i = 0; i < 2'000; ++i)
    flow.push_back({Side::Sell, at(kPrice), static_cast<std::uint32_t>(1 + i % 7)});
  flow.push_back({Side::Buy, at(kPrice), 1'000});  // about 250 orders, the last in part
  for (std::int64_t i = 0; i < 200; ++i)
    flow.push_back({Side::Sell, at(kPrice), static_cast<std::uint32_t>(1 + i % 5)});
  flow.push_back({Side::Buy, at(kPrice + 2), 20'000});  // the level whole, two more, the rest rests
  return flow;
}

// Many neighbouring levels of one or two orders on each side, then orders that sweep them all.
std::vector<Submission> sweeping_flow() {
  std::vector<Submission> flow;
  constexpr std::int64_t kLevels = 500;
  for (std::int64_t level = 1; level <= kLevels; ++level) {
    for (std::int64_t order = 0; order <= level % 2; ++order) {
      flow.push_back({Side::Sell, at(50'000 + level), 3});
      flow.push_back({Side::Buy, at(50'000 - level), 3});
    }
  }
  flow.push_back({Side::Buy, at(50'000 + kLevels), 5'000});   // every ask, the rest rests
  flow.push_back({Side::Sell, at(50'000 - kLevels), 5'000});  // the bid just rested and all others
  return flow;
}

// A book that outgrows the heap: a level of 10000 orders (about 285 KB of blocks) moves
// the book to slabs mapped from the system; then a take brings it back under the heap's return
// threshold, and the rest moves back to the heap.
std::vector<Submission> deep_flow() {
  std::vector<Submission> flow;
  constexpr std::int64_t kPrice = 300'000;
  for (std::int64_t level = 1; level <= 3; ++level) {
    flow.push_back({Side::Sell, at(kPrice + level), 20});
    flow.push_back({Side::Buy, at(kPrice - level), 20});
  }
  for (std::int64_t i = 0; i < 10'000; ++i)
    flow.push_back({Side::Sell, at(kPrice), static_cast<std::uint32_t>(1 + i % 3)});
  for (int take = 0; take < 95; ++take)  // all but about 500 orders, in bites of 100 fills
    flow.push_back({Side::Buy, at(kPrice), 200});
  for (std::int64_t i = 0; i < 100; ++i)
    flow.push_back({Side::Sell, at(kPrice), 1});
  flow.push_back({Side::Buy, at(kPrice + 2), 20'000});  // the level whole, two more, the rest rests
  return flow;
}

// A bid side quoted from the best price outward over deeper levels, twice: each level rests just
// behind the one before, far behind the best leaf, found from the leaf of the last two descents,
// and the leaves it fills split or pass levels on; between the two, a sell takes half the quotes.
std::vector<Submission> rebuilt_flow() {
  std::vector<Submission> flow;
  constexpr std::int64_t kPrice = 400'000;
  for (std::int64_t level = 1; level <= 300; ++level)
    flow.push_back({Side::Buy, at(kPrice - 1'000 - level), 5});
  flow.push_back({Side::Sell, at(kPrice + 1), 5});
  for (std::int64_t level = 0; level < 300; ++level)
    flow.push_back({Side::Buy, at(kPrice - level), 5});
  flow.push_back({Side::Sell, at(kPrice - 149), 5 * 150});
  for (std::int64_t level = 0; level < 300; ++level)
    flow.push_back({Side::Buy, at(kPrice - 150 - 2 * level), 5});
  return flow;
}

struct Flow {
  const char* name;
  std::vector<Submission> (*submissions)();
  std::int64_t lowest_ticks;  // the band of prices of the submissions that follow the flow
  std::int64_t highest_ticks;
  bool maps;  // the flow's book outgrows the heap, so its storage maps regions
};

constexpr std::array kFlows = {
    Flow{"Narrow", narrow_flow, 99'990, 100'010, false},
    Flow{"Wide", wide_flow, 9'000'000 - 400 * 7'919, 10'000'000 + 400 * 7'919, false},
    Flow{"LongLevel", long_level_flow, 199'995, 200'005, false},
    Flow{"Sweeping", sweeping_flow, 49'500, 50'500, false},
    Flow{"Deep", deep_flow, 299'995, 300'005, true},
    Flow{"Rebuilt", rebuilt_flow, 398'690, 400'010, false},
};

// Submissions on both sides within the band, most near its middle, some sweeping far.
std::vector<Submission> follow_up(const Flow& flow, std::size_t count) {
  std::mt19937_64 random(20'240'601);
  const auto span = static_cast<std::uint64_t>(flow.highest_ticks - flow.lowest_ticks + 1);
  std::vector<Submission> submissions;
  for (std::size_t i = 0; i < count; ++i) {
    const Side side = random() % 2 == 0 ? Side::Buy : Side::Sell;
    const auto offset = static_cast<std::int64_t>(random() % span);
    const auto quantity =
        static_cast<std::uint32_t>(random() % 8 == 0 ? 1 + random() % 2'000 : 1 + random() % 20);
    submissions.push_back({side, at(flow.lowest_ticks + offset), quantity});
  }
  return submissions;
}

struct WalkCase {
  Flow flow;
  std::string_view symbol;
  Allocator allocator;
};

void PrintTo(const WalkCase& walk, std::ostream* out) {
  *out << walk.flow.name << ", " << walk.symbol << ", "
       << (walk.allocator == Allocator::OperatorNew ? "operator new" : "mmap");
}

std::vector<WalkCase> walk_cases() {
  std::vector<WalkCase> cases;
  for (const Flow& flow : kFlows) {
    for (const std::string_view symbol : {kShortSymbol, kLongSymbol}) {
      // A long symbol makes every fill allocate, and every failure of a deep flow checks
      // thousands of resting orders: the other flows try the fills' failures.
      if (flow.maps && symbol == kLongSymbol) continue;
      for (const Allocator allocator : {Allocator::OperatorNew, Allocator::Mmap})
        cases.push_back({flow, symbol, allocator});
    }
  }
  return cases;
}

class FailingAllocationWalk : public ::testing::TestWithParam<WalkCase> {};

std::string walk_name(const ::testing::TestParamInfo<WalkCase>& info) {
  const WalkCase& walk = info.param;
  return std::string(walk.flow.name) +
         (walk.symbol == kShortSymbol ? "ShortSymbol" : "LongSymbol") +
         (walk.allocator == Allocator::OperatorNew ? "OperatorNew" : "Mmap");
}

struct WalkStep {
  bool agreed = true;          // the book agreed with the model after every failure and at the end
  std::uint64_t failures = 0;  // failed attempts before the submission completed
};

// Makes `submission` with the allocator failing from its 1st call on, then its 2nd, ... until it
// completes, and checks the book after every failure. Stops at the first disagreement.
WalkStep submit_through_failures(DifferentialBook& both, const Submission& submission,
                                 Allocator allocator) {
  WalkStep step;
  // A failed submission gives back every block it took, a split's first nodes too.
  const std::size_t blocks_before = internal::StorageAccess::storage(both.book()).bytes_in_use();
  for (std::uint64_t first_failing = 1;; ++first_failing) {
    std::optional<SubmitResult> result;
    bool ran_out = false;
    {
      const ArmedFailure failure(allocator, first_failing);
      try {
        result.emplace(
            both.book().submit_order(submission.side, submission.price, submission.quantity));
      } catch (const std::bad_alloc&) {
        ran_out = true;
      }
    }
    if (!ran_out && result.has_value()) {
      const std::string disagreement =
          both.submit_to_model(submission.side, submission.price, submission.quantity, *result);
      EXPECT_EQ(disagreement, "") << "the completed submission";
      step.agreed = disagreement.empty();
      return step;
    }
    ++step.failures;
    EXPECT_EQ(internal::StorageAccess::storage(both.book()).bytes_in_use(), blocks_before)
        << "after a failure from allocation " << first_failing;
    const std::string disagreement = both.compare_depth() + both.compare_resting();
    EXPECT_EQ(disagreement, "") << "after a failure from allocation " << first_failing;
    if (!disagreement.empty()) {
      step.agreed = false;
      return step;
    }
  }
}

TEST_P(FailingAllocationWalk, EveryFailureLeavesTheBookAsItWas) {
  const WalkCase& walk = GetParam();
  DifferentialBook both(walk.symbol);
  // The allocations after the failing one fail too, so each completed submission's upkeep runs
  // short of memory; the submissions after the walk find it again.
  both.set_storage_check(StorageCheck::UpkeepMayBeStarved);
  std::uint64_t failures = 0;
  const std::vector<Submission> submissions = walk.flow.submissions();
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    const WalkStep step = submit_through_failures(both, submissions[i], walk.allocator);
    ASSERT_TRUE(step.agreed) << "submission " << i << " of the flow";
    failures += step.failures;
  }
  // Every flow asks the heap for memory: a new book's storage, and fills of several trades grow
  // the trade list; a book that outgrows the heap maps regions too.
  if (walk.allocator == Allocator::OperatorNew || walk.flow.maps) {
    EXPECT_GT(failures, 0U);
  }

  both.set_storage_check(StorageCheck::Strict);
  const std::vector<Submission> after = follow_up(walk.flow, 1000);
  for (std::size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(both.submit(after[i].side, after[i].price, after[i].quantity), "")
        << "submission " << i << " after the flow";
    if (i % 100 == 99) {
      ASSERT_EQ(both.compare_resting(), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, FailingAllocationWalk, ::testing::ValuesIn(walk_cases()),
                         walk_name);

// The same walk with the thread's heap touched ahead in the middle of the submissions: before each
// one, what was counted ahead is used up, so that its first heap block has the next step touched
// (a malloc of its own, which the failing allocator does not fail) before a later allocation of
// the submission fails.
TEST(FailingAllocation, FailuresAfterAHeapTouchLeaveTheBookAsItWas) {
  using detail::HeapTouch;
  const std::size_t touches_before = HeapTouch::touches();
  DifferentialBook both(kShortSymbol);
  both.set_storage_check(StorageCheck::UpkeepMayBeStarved);
  std::uint64_t failures = 0;
  const std::vector<Submission> submissions = narrow_flow();
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    if (HeapTouch::ahead() >= HeapTouch::kBlockOverhead)
      HeapTouch::taken(HeapTouch::ahead() - HeapTouch::kBlockOverhead,
                       detail::BlockPool::kHeapLimitBytes);
    const WalkStep step = submit_through_failures(both, submissions[i], Allocator::OperatorNew);
    ASSERT_TRUE(step.agreed) << "submission " << i << " of the flow";
    failures += step.failures;
  }
  EXPECT_GT(failures, 0U);
  EXPECT_GT(HeapTouch::touches(), touches_before);
}

// A purchase of a symbol not yet held makes the holding's entry (and, for a long symbol, its
// text): when that runs out of memory, neither the margin nor the holdings change.
TEST(FailingAllocation, PurchaseOfANewHoldingChangesNothingWhenItFails) {
  for (const std::string_view symbol : {kShortSymbol, kLongSymbol}) {
    SCOPED_TRACE(symbol);
    Portfolio account;
    ASSERT_TRUE(account.apply_buy("RELIANCE", 100, 2980.0).has_value());
    const double margin = account.available_margin;
    const std::map<std::string, std::uint32_t, std::less<>> holdings = account.holdings;
    std::uint64_t failures = 0;
    for (std::uint64_t first_failing = 1;; ++first_failing) {
      bool ran_out = false;
      bool bought = false;
      {
        const ArmedFailure failure(Allocator::OperatorNew, first_failing);
        try {
          bought = account.apply_buy(symbol, 10, 150.0).has_value();
        } catch (const std::bad_alloc&) {
          ran_out = true;
        }
      }
      if (!ran_out) {
        EXPECT_TRUE(bought);
        break;
      }
      ++failures;
      ASSERT_EQ(account.available_margin, margin) << "failing from allocation " << first_failing;
      ASSERT_EQ(account.holdings, holdings) << "failing from allocation " << first_failing;
    }
    EXPECT_GT(failures, 0U);
    EXPECT_EQ(account.available_margin, margin - 1500.0);
    EXPECT_EQ(account.holding(symbol), 10U);
  }
}

// The report of an unreadable clock is written when no memory is left too, instead of ending in
// an exception that escapes a noexcept function.
[[noreturn]] void report_unreadable_clock_without_memory() {
  const ArmedFailure failure(Allocator::OperatorNew, 1);
  base::clock_read_failed("wall", EINVAL);
}

TEST(FailingAllocationDeathTest, ClockReportAsksForNoMemory) {
  EXPECT_DEATH(report_unreadable_clock_without_memory(),
               "cannot read the wall clock: Invalid argument");
}

}  // namespace
}  // namespace orvane
