// Where a trade list's memory comes from, counted with a replaced global operator new: this file
// is a test program of its own, so the count sees every allocation of the engine and nothing else's
// while a counted section runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

#include "orvane/order_book.hpp"
#include "orvane/trade_list.hpp"

namespace {

// Counts of the calls since the program started; the threads that touch them are joined before
// they are read.
std::size_t allocations = 0;
std::size_t frees = 0;

}  // namespace

namespace {

void release(void* block) noexcept {
  if (block != nullptr) ++frees;
  std::free(block);  // NOLINT(clang-analyzer-cplusplus.NewDelete): each block once, from new
}

}  // namespace

void* operator new(std::size_t bytes) {
  ++allocations;
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
// The analyzer models these as the library's own and follows a block freed through either.
void operator delete(void* block) noexcept {
  release(block);  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}
void operator delete(void* block, std::size_t /*bytes*/) noexcept {
  release(block);  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

namespace orvane {
namespace {

constexpr std::size_t kSellers = 300;

struct Taken {
  SubmitResult result;
  std::size_t allocations;  // inside the taking submission
};

// A book whose bids hold 2000 orders at one price far below, so that taking every ask leaves its
// storage as it is (a book emptied whole renews its storage, which allocates).
OrderBook book_with_bids() {
  OrderBook book("RELIANCE");
  for (int i = 0; i < 2000; ++i)
    (void)book.submit_order(Side::Buy, 50.0, 1);
  return book;
}

// Rests kSellers one-share sells over three prices, then one buy takes them all.
Taken take_all(OrderBook& book) {
  for (std::size_t i = 0; i < kSellers; ++i)
    (void)book.submit_order(Side::Sell, 100.0 + static_cast<double>(i % 3), 1);
  const std::size_t before = allocations;
  SubmitResult result = book.submit_order(Side::Buy, 110.0, kSellers);
  const std::size_t made = allocations - before;
  EXPECT_EQ(result.trades.size(), kSellers);
  return {std::move(result), made};
}

// A taker that repeats takes its trade list from the buffer the last one left: once one list has
// died, a submission that takes every level allocates nothing at all.
TEST(TradeListAllocation, RepeatedTakerAllocatesNothing) {
  OrderBook book = book_with_bids();
  (void)take_all(book);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(take_all(book).allocations, 0U);
  }
}

// The buffer a list hands back is the next list's to write: a copy made before owns its fills.
TEST(TradeListAllocation, CopyOwnsItsFillsWhenTheSourceBufferIsReused) {
  OrderBook book = book_with_bids();
  Taken taken = take_all(book);
  const TradeList copy = taken.result.trades;
  const TradeList expected = taken.result.trades;
  taken.result = SubmitResult{};  // its buffer becomes the thread's spare
  const Taken next = take_all(book);
  EXPECT_EQ(next.allocations, 0U);  // the spare it reused
  EXPECT_NE(next.result.trades, expected);
  EXPECT_EQ(copy, expected);
}

// A list that dies on a thread that never built one frees its buffer there (checked for leaks
// under the sanitizers), and a buffer larger than the spare bound is freed, not kept.
TEST(TradeListAllocation, ListsDyingElsewhereOrTooLargeAreFreed) {
  OrderBook book = book_with_bids();
  Taken taken = take_all(book);
  std::size_t freed_there = 0;
  std::thread([list = std::move(taken.result.trades), &freed_there]() mutable {
    const std::size_t before = frees;
    list = TradeList{};
    freed_there = frees - before;
  }).join();
  EXPECT_EQ(freed_there, 1U);

  TradeList large;
  const std::size_t fills = TradeList::kSpareBytes / sizeof(Trade) + 1;
  for (std::size_t i = 0; i < fills; ++i)
    large.append_blank().trade_id = i;
  const std::size_t before = frees;
  large = TradeList{};
  EXPECT_EQ(frees - before, 1U);
}

}  // namespace
}  // namespace orvane
