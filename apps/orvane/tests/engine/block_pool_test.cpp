#include "orvane/block_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace orvane {
namespace {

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

}  // namespace
}  // namespace orvane
