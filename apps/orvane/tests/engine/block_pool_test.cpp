#include "orvane/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "address_space_limit.hpp"
#include "orvane/fatal.hpp"

namespace orvane {
namespace {

using test_support::address_space_limit_works;
using test_support::lift_address_space_limit;
using test_support::limit_address_space;

constexpr std::size_t kLargest = BlockPool::kSizeClasses - 1;

// Enough blocks of the largest size to fill `slabs` slabs.
std::vector<void*> fill_slabs(BlockPool& pool, std::size_t slabs) {
  const std::size_t per_slab = BlockPool::kSlabBytes / BlockPool::block_bytes(kLargest) - 1;
  std::vector<void*> blocks;
  blocks.reserve(slabs * per_slab);
  for (std::size_t n = 0; n < slabs * per_slab; ++n)
    blocks.push_back(pool.acquire(kLargest));
  return blocks;
}

TEST(BlockPool, HandsOutDistinctAlignedBlocksOfEverySize) {
  BlockPool pool;
  std::set<void*> seen;
  for (std::size_t size_class = 0; size_class < BlockPool::kSizeClasses; ++size_class) {
    SCOPED_TRACE(size_class);
    const std::size_t bytes = BlockPool::block_bytes(size_class);
    for (int n = 0; n < 40; ++n) {
      void* block = pool.acquire(size_class);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % bytes, 0U);
      EXPECT_TRUE(seen.insert(block).second);
      std::fill_n(static_cast<unsigned char*>(block), bytes, 0xAB);  // the whole block is ours
    }
  }
}

TEST(BlockPool, ReusesReleasedBlocksFirst) {
  BlockPool pool;
  void* first = pool.acquire(0);
  void* second = pool.acquire(0);
  EXPECT_NE(first, second);
  pool.release(first);
  EXPECT_EQ(pool.acquire(0), first);
}

TEST(BlockPool, GivesIdleSlabsBackOnlyFarBelowItsPeak) {
  BlockPool pool;
  std::vector<void*> blocks = fill_slabs(pool, 200);
  const std::size_t mapped = pool.mapped_bytes();
  EXPECT_EQ(pool.slabs_in_use(), 200U);

  // Down to 140 in use: 60 idle slabs are within twice a quarter of those in use, so all stay.
  const std::size_t per_slab = blocks.size() / 200;
  for (std::size_t n = 0; n < 60 * per_slab; ++n)
    pool.release(blocks[n]);
  EXPECT_EQ(pool.slabs_in_use(), 140U);
  EXPECT_EQ(pool.idle_slabs(), 60U);

  // Down to 133 in use: 67 idle are too many, and all but a quarter of 133 go back to the system.
  for (std::size_t n = 60 * per_slab; n < 67 * per_slab; ++n)
    pool.release(blocks[n]);
  EXPECT_EQ(pool.idle_slabs(), 33U);

  for (std::size_t n = 67 * per_slab; n < blocks.size(); ++n)
    pool.release(blocks[n]);
  EXPECT_EQ(pool.slabs_in_use(), 0U);
  EXPECT_GE(pool.idle_slabs(), BlockPool::kMinIdleSlabs);
  EXPECT_LE(pool.idle_slabs(), 2 * BlockPool::kMinIdleSlabs);

  // Growing again reuses the address range it kept instead of mapping more.
  blocks = fill_slabs(pool, 200);
  EXPECT_EQ(pool.mapped_bytes(), mapped);
}

TEST(BlockPool, ChurnAroundOneBlockKeepsItsSlab) {
  BlockPool pool;
  for (int n = 0; n < 1000; ++n)
    pool.release(pool.acquire(3));
  EXPECT_EQ(pool.slabs_in_use(), 0U);
  EXPECT_EQ(pool.idle_slabs(), 1U);
}

TEST(BlockPool, MovingOntoItselfKeepsItsBlocks) {
  BlockPool pool;
  void* block = pool.acquire(2);
  BlockPool& alias = pool;
  pool = std::move(alias);
  EXPECT_EQ(pool.slabs_in_use(), 1U);
  std::fill_n(static_cast<unsigned char*>(block), BlockPool::block_bytes(2), 0xCD);
  pool.release(block);
  EXPECT_EQ(pool.slabs_in_use(), 0U);
}

// Blocks of one size, acquired in order and each filled with its own number.
struct Filled {
  void* block;
  std::size_t number;
};

void fill(void* block, std::size_t size_class, std::size_t number) {
  std::memset(block, static_cast<int>(number % 251), BlockPool::block_bytes(size_class));
}

bool holds(const void* block, std::size_t size_class, std::size_t number) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < BlockPool::block_bytes(size_class); ++i) {
    if (bytes[i] != number % 251) return false;
  }
  return true;
}

// Which of the blocks, in acquisition order, a scattered removal keeps.
struct Scatter {
  const char* name;
  bool (*keeps)(std::size_t n);
};

constexpr std::array<Scatter, 4> kScatters = {{
    {"every other", [](std::size_t n) { return n % 2 == 0; }},
    {"one in ten", [](std::size_t n) { return n % 10 == 3; }},
    {"the last tenth", [](std::size_t n) { return n >= 9000; }},
    {"one in a hundred", [](std::size_t n) { return n % 100 == 0; }},
}};

TEST(BlockPool, MovingBlocksOutOfSparseSlabsBringsSlabsDownToWhatIsInUse) {
  for (const Scatter& scatter : kScatters) {
    for (std::size_t size_class = 0; size_class < BlockPool::kSizeClasses; ++size_class) {
      SCOPED_TRACE(testing::Message() << scatter.name << ", size class " << size_class);
      BlockPool pool;
      std::vector<Filled> kept;
      for (std::size_t n = 0; n < 10'000; ++n) {
        void* block = pool.acquire(size_class);
        fill(block, size_class, n);
        if (scatter.keeps(n)) {
          kept.push_back({block, n});
        } else {
          pool.release(block);
        }
      }
      const std::size_t in_use = pool.bytes_in_use();
      EXPECT_EQ(in_use, kept.size() * BlockPool::block_bytes(size_class));
      pool.begin_moves();
      for (Filled& entry : kept) {
        if (!BlockPool::is_moving(entry.block)) continue;
        void* moved = pool.try_acquire(size_class);
        ASSERT_NE(moved, nullptr);
        EXPECT_FALSE(BlockPool::is_moving(moved));
        std::memcpy(moved, entry.block, BlockPool::block_bytes(size_class));
        pool.release(entry.block);
        entry.block = moved;
      }
      pool.end_moves();
      EXPECT_FALSE(pool.sparse());
      EXPECT_EQ(pool.bytes_in_use(), in_use);
      // Slabs at least three quarters full, apart from one partly filled by the moves.
      EXPECT_LE(pool.slabs_in_use() * BlockPool::kSlabBytes,
                in_use * 4 / 3 * 16 / 15 + BlockPool::kSlabBytes);
      for (const Filled& entry : kept)
        ASSERT_TRUE(holds(entry.block, size_class, entry.number)) << entry.number;
    }
  }
}

TEST(BlockPool, TryAcquireServesBlocksOfEverySize) {
  BlockPool pool;
  for (std::size_t size_class = 0; size_class < BlockPool::kSizeClasses; ++size_class) {
    void* block = pool.try_acquire(size_class);
    ASSERT_NE(block, nullptr);
    fill(block, size_class, size_class);
    EXPECT_EQ(pool.bytes_in_use(), BlockPool::block_bytes(size_class));
    pool.release(block);
  }
  EXPECT_EQ(pool.bytes_in_use(), 0U);
}

// Acquires 4 KiB blocks until acquire() throws; the pool must be as it was before the failed
// call, and work on.
void exhaust_then_check() {
  BlockPool pool;
  std::vector<void*> blocks;
  blocks.reserve(100'000);
  limit_address_space(std::size_t{8} << 20);
  std::size_t slabs = 0;
  std::size_t mapped = 0;
  for (bool refused = false; !refused;) {
    slabs = pool.slabs_in_use();
    mapped = pool.mapped_bytes();
    try {
      blocks.push_back(pool.acquire(kLargest));
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  if (pool.slabs_in_use() != slabs || pool.mapped_bytes() != mapped) std::_Exit(6);
  if (pool.try_acquire(kLargest) != nullptr) std::_Exit(7);
  for (void* block : blocks)
    pool.release(block);
  if (pool.slabs_in_use() != 0 || pool.bytes_in_use() != 0) std::_Exit(8);
  std::_Exit(0);
}

TEST(BlockPoolDeathTest, FailedMappingThrowsBadAllocAndChangesNothing) {
  if (!address_space_limit_works()) GTEST_SKIP() << "address-space limit under a sanitizer";
  EXPECT_EXIT(exhaust_then_check(), testing::ExitedWithCode(0), "");
}

int handler_calls = 0;

// A new-handler that makes room once, as one that frees a cache would.
void make_room() {
  ++handler_calls;
  lift_address_space_limit();
}

void acquire_with_handler() {
  BlockPool pool;
  std::vector<void*> blocks;
  blocks.reserve(100'000);
  limit_address_space(std::size_t{8} << 20);
  std::set_new_handler(make_room);
  while (handler_calls == 0)
    blocks.push_back(pool.acquire(kLargest));
  std::set_new_handler(nullptr);
  // The call that met the refusal went on after the handler and handed out its block.
  std::fill_n(static_cast<unsigned char*>(blocks.back()), BlockPool::block_bytes(kLargest), 1);
  std::_Exit(handler_calls == 1 ? 0 : 9);
}

TEST(BlockPoolDeathTest, FailedMappingCallsTheNewHandlerAndRetries) {
  if (!address_space_limit_works()) GTEST_SKIP() << "address-space limit under a sanitizer";
  EXPECT_EXIT(acquire_with_handler(), testing::ExitedWithCode(0), "");
}

void acquire_under_fatal_handler() {
  BlockPool pool;
  std::vector<void*> blocks;
  blocks.reserve(100'000);
  limit_address_space(std::size_t{8} << 20);
  std::set_new_handler([] { fatal_memory_exhausted(); });
  for (;;)
    blocks.push_back(pool.acquire(kLargest));
}

// The program's new-handler makes exhaustion fatal; a pool that cannot map reports it so too.
TEST(BlockPoolDeathTest, FailedMappingUnderTheProgramsHandlerIsAFatalReport) {
  if (!address_space_limit_works()) GTEST_SKIP() << "address-space limit under a sanitizer";
  EXPECT_DEATH(acquire_under_fatal_handler(), "\nmemory allocation failed\n");
}

// The pool populates regions ahead of its slabs and repopulates slabs whose pages went back: none
// of it may touch a block in use. Blocks of every size are filled with their own pattern while a
// book grows over several regions, half of them go back (so idle slabs are dropped), the book
// grows again into the dropped slabs, and every block still held keeps its pattern.
TEST(BlockPool, PopulatingAheadLeavesBlocksInUseAlone) {
  struct Held {
    unsigned char* bytes;
    std::size_t size;
    unsigned char pattern;
  };
  BlockPool pool;
  std::vector<Held> held;
  std::size_t bytes_held = 0;
  const auto acquire_filled = [&](std::size_t n) {
    const std::size_t size_class = n % BlockPool::kSizeClasses;
    const std::size_t bytes = BlockPool::block_bytes(size_class);
    auto* block = static_cast<unsigned char*>(pool.acquire(size_class));
    const auto pattern = static_cast<unsigned char>(n * 37 + 1);
    std::fill_n(block, bytes, pattern);
    held.push_back({block, bytes, pattern});
    bytes_held += bytes;
  };
  std::size_t made = 0;
  while (pool.mapped_bytes() < (std::size_t{6} << 20))
    acquire_filled(made++);
  const std::size_t peak_slabs = pool.slabs_in_use();
  // Every block of every other slab's worth goes back: whole slabs fall idle and are dropped.
  std::vector<Held> kept;
  for (const Held& block : held) {
    if ((reinterpret_cast<std::uintptr_t>(block.bytes) / BlockPool::kSlabBytes) % 2 == 0) {
      kept.push_back(block);
    } else {
      pool.release(block.bytes);
      bytes_held -= block.size;
    }
  }
  held = std::move(kept);
  EXPECT_LT(pool.slabs_in_use(), peak_slabs);
  EXPECT_LE(pool.idle_slabs(), 2 * std::max(BlockPool::kMinIdleSlabs, pool.slabs_in_use() / 4));
  for (std::size_t n = 0; n < made; ++n)
    acquire_filled(made + n);
  EXPECT_EQ(pool.bytes_in_use(), bytes_held);
  for (const Held& block : held) {
    ASSERT_EQ(std::count(block.bytes, block.bytes + block.size, block.pattern),
              static_cast<std::ptrdiff_t>(block.size));
  }
  for (const Held& block : held)
    pool.release(block.bytes);
  EXPECT_EQ(pool.bytes_in_use(), 0U);
  EXPECT_EQ(pool.slabs_in_use(), 0U);
}

// Released blocks and slab space never handed out are poisoned for AddressSanitizer.
TEST(BlockPoolDeathTest, UseOfFreeMemoryIsReportedUnderAddressSanitizer) {
  if (address_space_limit_works()) GTEST_SKIP() << "needs AddressSanitizer";
  BlockPool pool;
  auto* block = static_cast<unsigned char*>(pool.acquire(1));
  block[0] = 1;
  EXPECT_DEATH(block[BlockPool::block_bytes(1)] = 1, "use-after-poison");  // never handed out
  pool.release(block);
  EXPECT_DEATH(block[8] = 1, "use-after-poison");
  auto* again = static_cast<unsigned char*>(pool.acquire(1));
  EXPECT_EQ(again, block);
  std::fill_n(again, BlockPool::block_bytes(1), 2);  // handed out again: all of it usable
  pool.release(again);
}

// Slabs carved from a populated step, and dropped slabs populated again for reuse, are poisoned
// like any other: past the blocks handed out, nothing is usable.
TEST(BlockPoolDeathTest, PopulatedSlabSpaceStaysPoisonedUnderAddressSanitizer) {
  if (address_space_limit_works()) GTEST_SKIP() << "needs AddressSanitizer";
  BlockPool pool;
  std::vector<void*> grown = fill_slabs(pool, 200);  // past the first regions and their steps
  for (void* block : grown)
    pool.release(block);  // most slabs are dropped: their pages go back
  auto* block = static_cast<unsigned char*>(pool.acquire(kLargest));
  std::fill_n(block, BlockPool::block_bytes(kLargest), 3);
  EXPECT_DEATH(block[BlockPool::block_bytes(kLargest)] = 1, "use-after-poison");
  grown = fill_slabs(pool, 200);  // through the dropped slabs, populated again, and on
  auto* small = static_cast<unsigned char*>(pool.acquire(0));  // opens a slab of its own
  std::fill_n(small, BlockPool::block_bytes(0), 4);
  EXPECT_DEATH(small[BlockPool::block_bytes(0)] = 1, "use-after-poison");
  for (void* held : grown)
    pool.release(held);
  pool.release(block);
  pool.release(small);
}

}  // namespace
}  // namespace orvane
