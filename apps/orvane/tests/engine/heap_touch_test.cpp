// The heap's fresh pages, touched ahead of the small books that take them: what the count keeps,
// and what a growing market pays in first touches. Its own program, so that its thread's heap is
// one no earlier test touched.
#include "orvane/detail/heap_touch.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "orvane/internal/storage_access.hpp"
#include "orvane/order_book.hpp"

namespace orvane {
namespace {

using detail::HeapTouch;
using Access = internal::StorageAccess;

constexpr std::size_t kQuiet = HeapTouch::kQuietBytes;
constexpr std::size_t kLargest = HeapTouch::kStepBytes;
constexpr std::size_t kOverhead = HeapTouch::kBlockOverhead;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kRoom = std::size_t{1} << 20;  // a book far from leaving the heap

// Runs `body` on a thread of its own: a fresh count, and a heap arena of its own.
template <typename Body>
void on_own_thread(Body body) {
  std::thread(body).join();
}

TEST(HeapTouch, CountsWhatWasTouchedAheadAgainstWhatTheBooksTake) {
  on_own_thread([] {
    // A thread starts with the quiet part ahead, as if touched, and counts nothing given back
    // into it.
    EXPECT_EQ(HeapTouch::ahead(), kQuiet);
    HeapTouch::given_back(64);
    EXPECT_EQ(HeapTouch::ahead(), kQuiet);
    HeapTouch::taken(kQuiet - kOverhead, kRoom);  // the quiet part, all of it
    EXPECT_EQ(HeapTouch::ahead(), 0U);
    EXPECT_EQ(HeapTouch::touches(), 0U);
    // Past it, a block past what is ahead has a step touched, this block counted against it.
    HeapTouch::taken(64, kRoom);
    EXPECT_EQ(HeapTouch::touches(), 1U);
    EXPECT_EQ(HeapTouch::ahead(), kLargest - 64 - kOverhead);
    HeapTouch::taken(1024, kRoom);
    EXPECT_EQ(HeapTouch::ahead(), kLargest - 64 - 1024 - 2 * kOverhead);
    HeapTouch::given_back(64);  // reused by the next blocks before fresh pages
    EXPECT_EQ(HeapTouch::ahead(), kLargest - 1024 - kOverhead);
    HeapTouch::taken(HeapTouch::ahead() - kOverhead, kRoom);  // all that is ahead
    EXPECT_EQ(HeapTouch::ahead(), 0U);
    EXPECT_EQ(HeapTouch::touches(), 1U);
    HeapTouch::taken(1, kRoom);  // past it: the next step
    EXPECT_EQ(HeapTouch::touches(), 2U);
    EXPECT_EQ(HeapTouch::ahead(), kLargest - 1 - kOverhead);
    HeapTouch::given_back(4 * kLargest);  // never counted past a step: the heap may trim the rest
    EXPECT_EQ(HeapTouch::ahead(), kLargest);
    HeapTouch::taken(2 * kLargest, kRoom);  // a block past a step leaves nothing ahead
    EXPECT_EQ(HeapTouch::ahead(), 0U);
    // A book about to leave the heap has no more touched than it may still take there, and a
    // page at least.
    HeapTouch::taken(1, 2 * kPage);
    EXPECT_EQ(HeapTouch::ahead(), 2 * kPage - 1 - kOverhead);
    HeapTouch::taken(HeapTouch::ahead() - kOverhead, 0);
    HeapTouch::taken(1, 0);
    EXPECT_EQ(HeapTouch::ahead(), kPage - 1 - kOverhead);
  });
}

// One book growing on a thread of its own moves to slabs before it takes the quiet part of its
// thread's heap: nothing is touched ahead of it.
TEST(HeapTouch, ASingleBookHasNothingTouchedAhead) {
  on_own_thread([] {
    OrderBook book("T");
    for (int level = 0; level < 20000; ++level)
      book.submit_order(Side::Buy, 10000.0 - 0.05 * level, 1);
    EXPECT_TRUE(Access::storage(book).uses_slabs());
    EXPECT_EQ(HeapTouch::touches(), 0U);
  });
}

long thread_minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A market of small books growing on a thread of its own: each submission opens a new level, so
// each book's leaf moves to larger heap blocks as it grows. The thread's faults come a step of
// pages at a time, in a few submissions, where without the touches ahead each fresh page would
// fault in a submission of its own.
TEST(HeapTouch, AGrowingMarketFaultsInFewSubmissions) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator serves each size of block from a region of its own";
#endif
  long faults = 0;
  long submissions_faulting = 0;
  on_own_thread([&] {
    constexpr std::size_t kBooks = 2000;
    constexpr int kLevels = 20;
    std::vector<OrderBook> books;
    books.reserve(kBooks);
    for (std::size_t b = 0; b < kBooks; ++b)
      books.emplace_back("T");
    const long start = thread_minor_faults();
    for (int level = 0; level < kLevels; ++level) {
      for (OrderBook& book : books) {
        const long before = thread_minor_faults();
        book.submit_order(Side::Buy, 100.0 - 0.05 * level, 1);
        if (thread_minor_faults() != before) ++submissions_faulting;
      }
    }
    faults = thread_minor_faults() - start;
  });
  // About 3 MiB of heap: some 800 pages of 4 KiB. Far fewer faults mean a heap backed by larger
  // pages, which leaves nothing to spread.
  if (faults < 64) GTEST_SKIP() << "only " << faults << " faults: the heap has larger pages";
  EXPECT_GE(faults, 4 * submissions_faulting)
      << faults << " faults in " << submissions_faulting << " submissions";
}

}  // namespace
}  // namespace orvane
