#include "orvane/detail/slab_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orvane/base/fatal.hpp"
#include "support/address_space_limit.hpp"

namespace orvane {
namespace {

using detail::SlabStore;

using test_support::address_space_limit_works;
using test_support::lift_address_space_limit;
using test_support::limit_address_space;

constexpr std::size_t kLargest = SlabStore::kSizeClasses - 1;

// Enough blocks of the largest size to fill `slabs` slabs.
std::vector<void*> fill_slabs(SlabStore& pool, std::size_t slabs) {
  const std::size_t per_slab = SlabStore::blocks_per_slab(kLargest);
  std::vector<void*> blocks;
  blocks.reserve(slabs * per_slab);
  for (std::size_t n = 0; n < slabs * per_slab; ++n)
    blocks.push_back(pool.acquire(kLargest));
  return blocks;
}

// The alignment of a block of `bytes`: a cache line, and its size where that is a power of two.
std::size_t alignment_of(std::size_t bytes) {
  return std::has_single_bit(bytes) ? bytes : 64;
}

TEST(SlabStore, HandsOutDistinctAlignedBlocksOfEverySize) {
  SlabStore pool;
  std::set<void*> seen;
  for (std::size_t size_class = 0; size_class < SlabStore::kSizeClasses; ++size_class) {
    SCOPED_TRACE(size_class);
    const std::size_t bytes = detail::block_bytes(size_class);
    for (int n = 0; n < 40; ++n) {
      void* block = pool.acquire(size_class);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment_of(bytes), 0U);
      EXPECT_TRUE(seen.insert(block).second);
      std::fill_n(static_cast<unsigned char*>(block), bytes, 0xAB);  // the whole block is ours
    }
  }
}

TEST(SlabStore, ReusesReleasedBlocksFirst) {
  SlabStore pool;
  void* first = pool.acquire(0);
  void* second = pool.acquire(0);
  EXPECT_NE(first, second);
  pool.release(first);
  EXPECT_EQ(pool.acquire(0), first);
}

// A block freed from a full slab makes room there: the next block of that size comes from it, and
// no slab is opened while it has room.
TEST(SlabStore, BlockFreedFromAFullSlabIsReusedBeforeANewSlab) {
  for (std::size_t size_class = 0; size_class < SlabStore::kSizeClasses; ++size_class) {
    SCOPED_TRACE(size_class);
    SlabStore pool;
    const std::size_t per_slab = SlabStore::blocks_per_slab(size_class);
    std::vector<void*> blocks;
    blocks.reserve(per_slab);
    for (std::size_t n = 0; n < per_slab; ++n)
      blocks.push_back(pool.acquire(size_class));
    ASSERT_EQ(pool.slabs_in_use(), 1U);
    for (const std::size_t freed : {std::size_t{0}, per_slab / 2, per_slab - 1}) {
      pool.release(blocks[freed]);
      EXPECT_EQ(pool.acquire(size_class), blocks[freed]) << "block " << freed;
      EXPECT_EQ(pool.slabs_in_use(), 1U);
    }
  }
}

// Keeps what a pool hands out, by address, and checks each new block against the others.
class LiveBlocks {
 public:
  explicit LiveBlocks(SlabStore& pool) : pool_(pool) {}

  // Acquires a block; false when it overlaps a block in use or is misaligned.
  bool acquire(std::size_t size_class) {
    void* block = pool_.acquire(size_class);
    const std::uint64_t stamp = ++stamps_;
    return place(block, size_class, stamp);
  }

  // Moves one in `every` of the blocks for which SlabStore::is_moving() holds to a block from
  // try_acquire(), as the pool's owner does between begin_moves() and end_moves() (an owner may
  // leave blocks where they are); false when a block could not move, lost its contents or moved
  // onto a block in use, or when a block still counts as moving after end_moves().
  bool move_moving(std::size_t every) {
    bool sound = true;
    pool_.begin_moves();
    std::vector<std::byte*> moving;
    for (const auto& [at, entry] : blocks_) {
      if (SlabStore::is_moving(at)) moving.push_back(at);
    }
    for (std::size_t n = 0; n < moving.size(); n += every) {
      std::byte* at = moving[n];
      const Entry entry = blocks_.at(at);
      void* moved = pool_.try_acquire(entry.size_class);
      if (moved == nullptr) return false;
      sound = has_ends(at, detail::block_bytes(entry.size_class), entry.stamp) && sound;
      sound = place(moved, entry.size_class, entry.stamp) && sound;
      pool_.release(at);
      blocks_.erase(at);
    }
    pool_.end_moves();
    order_.clear();
    for (const auto& [at, entry] : blocks_) {
      if (SlabStore::is_moving(at)) sound = false;
      order_.push_back(at);
    }
    return sound;
  }

  // Releases the `index`th block in use (taken modulo the count, in no particular order); false
  // when its contents changed while it was in use.
  bool release(std::size_t index) {
    const std::size_t chosen = index % order_.size();
    const auto it = blocks_.find(order_[chosen]);
    order_[chosen] = order_.back();
    order_.pop_back();
    std::byte* block = it->first;
    const bool intact =
        has_ends(block, detail::block_bytes(it->second.size_class), it->second.stamp);
    pool_.release(block);
    blocks_.erase(it);
    return intact;
  }

  [[nodiscard]] std::size_t count() const { return blocks_.size(); }
  [[nodiscard]] std::size_t bytes() const {
    std::size_t total = 0;
    for (const auto& [at, entry] : blocks_)
      total += detail::block_bytes(entry.size_class);
    return total;
  }

 private:
  struct Entry {
    std::size_t size_class;
    std::uint64_t stamp;
  };

  // Takes `block` as in use, stamped; false when it overlaps a block in use or is misaligned.
  bool place(void* block, std::size_t size_class, std::uint64_t stamp) {
    const std::size_t bytes = detail::block_bytes(size_class);
    auto* at = static_cast<std::byte*>(block);
    bool sound = reinterpret_cast<std::uintptr_t>(block) % alignment_of(bytes) == 0;
    // Blocks of different regions compare by std::less, which orders all pointers.
    const std::less<> below;
    const auto after = blocks_.lower_bound(at);
    if (after != blocks_.end() && below(after->first, at + bytes)) sound = false;
    if (after != blocks_.begin()) {
      const auto before = std::prev(after);
      if (below(at, before->first + detail::block_bytes(before->second.size_class))) {
        sound = false;
      }
    }
    stamp_ends(block, bytes, stamp);
    blocks_[at] = Entry{size_class, stamp};
    order_.push_back(at);
    return sound;
  }

  static void stamp_ends(void* block, std::size_t bytes, std::uint64_t stamp) {
    std::memcpy(block, &stamp, sizeof stamp);
    std::memcpy(static_cast<std::byte*>(block) + bytes - sizeof stamp, &stamp, sizeof stamp);
  }
  static bool has_ends(const void* block, std::size_t bytes, std::uint64_t stamp) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::memcpy(&first, block, sizeof first);
    std::memcpy(&last, static_cast<const std::byte*>(block) + bytes - sizeof last, sizeof last);
    return first == stamp && last == stamp;
  }

  SlabStore& pool_;
  std::map<std::byte*, Entry, std::less<>> blocks_;
  std::vector<std::byte*> order_;  // the addresses of blocks_, in any order
  std::uint64_t stamps_ = 0;
};

// Every block handed out is distinct from every block in use, whatever happened to the slabs
// before: slabs that filled and got room again, slabs whose blocks moved (all or some), slabs that
// went idle, slabs whose pages were dropped, and the regrowth that reuses them, with blocks of
// every size mixed.
TEST(SlabStore, HandsOutOnlyMemoryNotInUseThroughFillsReleasesAndRegrowth) {
  SlabStore pool;
  LiveBlocks live(pool);
  std::mt19937_64 random(17);
  std::uniform_int_distribution<std::size_t> size_classes(0, SlabStore::kSizeClasses - 1);
  const auto grow_to = [&](std::size_t count) {
    while (live.count() < count)
      ASSERT_TRUE(live.acquire(size_classes(random))) << "block " << live.count();
  };
  const auto shrink_to = [&](std::size_t count) {
    while (live.count() > count)
      ASSERT_TRUE(live.release(random())) << "block " << live.count();
  };
  const auto churn = [&](int steps) {
    // Slabs fill, get room back and fill again, in every size.
    for (int step = 0; step < steps; ++step) {
      if (random() % 2 == 0) {
        ASSERT_TRUE(live.acquire(size_classes(random))) << "step " << step;
      } else {
        ASSERT_TRUE(live.release(random())) << "step " << step;
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    grow_to(12'000);
    churn(30'000);
    ASSERT_TRUE(live.move_moving(static_cast<std::size_t>(round) + 1));
    churn(30'000);
    shrink_to(20);  // most slabs go idle, and the pages of most idle slabs are dropped
    EXPECT_EQ(pool.bytes_in_use(), live.bytes());
    EXPECT_LE(pool.idle_slabs(), 2 * pool.floor_slabs());
  }
  shrink_to(0);
  EXPECT_EQ(pool.slabs_in_use(), 0U);
  EXPECT_EQ(pool.bytes_in_use(), 0U);
}

TEST(SlabStore, GivesIdleSlabsBackOnlyFarBelowItsPeak) {
  SlabStore pool;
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
  EXPECT_GE(pool.idle_slabs(), pool.floor_slabs());
  EXPECT_LE(pool.idle_slabs(), 2 * pool.floor_slabs());

  // Growing again reuses the address range it kept instead of mapping more.
  blocks = fill_slabs(pool, 200);
  EXPECT_EQ(pool.mapped_bytes(), mapped);
}

// The VmFlags line of the mapping of this process that holds `address`, from /proc/self/smaps.
std::string vm_flags_at(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') > 8 &&
        line.find('-') < line.find(' ')) {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

TEST(SlabStore, PagesGivenBackInAHugePageRegionStayOutOfHugePages) {
  // khugepaged collapses any 2 MiB range of a huge-page region with a page still in it into one
  // huge page, filling in pages given back: those ranges must stop asking for huge pages.
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "no transparent huge pages on this system";
  }
  SlabStore pool;
  std::vector<void*> blocks = fill_slabs(pool, 200);  // regions of 256 KiB up to 8 MiB
  // Slab 150 lies in the 8 MiB region, and goes back to the system long before the last idle
  // slabs, which stay resident.
  void* in_huge_region = blocks[150 * blocks.size() / 200];
  EXPECT_NE(vm_flags_at(in_huge_region).find(" hg"), std::string::npos);
  for (void* block : blocks)
    pool.release(block);
  EXPECT_LE(pool.idle_slabs(), 2 * pool.floor_slabs());
  const std::string flags = vm_flags_at(in_huge_region);
  EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
  EXPECT_EQ(flags.find(" hg"), std::string::npos) << flags;
}

TEST(SlabStore, ChurnAroundOneBlockKeepsItsSlab) {
  SlabStore pool;
  for (int n = 0; n < 1000; ++n)
    pool.release(pool.acquire(3));
  EXPECT_EQ(pool.slabs_in_use(), 0U);
  EXPECT_EQ(pool.idle_slabs(), 1U);
}

TEST(SlabStore, MovingOntoItselfKeepsItsBlocks) {
  SlabStore pool;
  void* block = pool.acquire(2);
  SlabStore& alias = pool;
  pool = std::move(alias);
  EXPECT_EQ(pool.slabs_in_use(), 1U);
  std::fill_n(static_cast<unsigned char*>(block), detail::block_bytes(2), 0xCD);
  pool.release(block);
  EXPECT_EQ(pool.slabs_in_use(), 0U);
}

// Blocks of one size, acquired in order and each filled with its own number.
struct Filled {
  void* block;
  std::size_t number;
};

void fill(void* block, std::size_t size_class, std::size_t number) {
  std::memset(block, static_cast<int>(number % 251), detail::block_bytes(size_class));
}

bool holds(const void* block, std::size_t size_class, std::size_t number) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < detail::block_bytes(size_class); ++i) {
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

TEST(SlabStore, MovingBlocksOutOfSparseSlabsBringsSlabsDownToWhatIsInUse) {
  for (const Scatter& scatter : kScatters) {
    for (std::size_t size_class = 0; size_class < SlabStore::kSizeClasses; ++size_class) {
      SCOPED_TRACE(testing::Message() << scatter.name << ", size class " << size_class);
      SlabStore pool;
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
      EXPECT_EQ(in_use, kept.size() * detail::block_bytes(size_class));
      const std::size_t mapped = pool.mapped_bytes();
      pool.begin_moves();
      for (Filled& entry : kept) {
        if (!SlabStore::is_moving(entry.block)) continue;
        // The moves map nothing: with no free slab left they stop, the store whole.
        void* moved = pool.try_acquire(size_class);
        if (moved == nullptr) {
          EXPECT_EQ(pool.mapped_bytes(), mapped);
          break;
        }
        EXPECT_FALSE(SlabStore::is_moving(moved));
        std::memcpy(moved, entry.block, detail::block_bytes(size_class));
        pool.release(entry.block);
        entry.block = moved;
      }
      pool.end_moves();
      EXPECT_FALSE(pool.sparse());
      EXPECT_EQ(pool.bytes_in_use(), in_use);
      EXPECT_EQ(pool.mapped_bytes(), mapped);
      // Slabs at least three quarters full, apart from one partly filled by the moves.
      EXPECT_LE(pool.slabs_in_use() * SlabStore::kSlabBytes,
                in_use * 4 / 3 * 16 / 15 + SlabStore::kSlabBytes);
      for (const Filled& entry : kept)
        ASSERT_TRUE(holds(entry.block, size_class, entry.number)) << entry.number;
    }
  }
}

TEST(SlabStore, TryAcquireServesBlocksOfEverySize) {
  SlabStore pool;
  for (std::size_t size_class = 0; size_class < SlabStore::kSizeClasses; ++size_class) {
    void* block = pool.try_acquire(size_class);
    ASSERT_NE(block, nullptr);
    fill(block, size_class, size_class);
    EXPECT_EQ(pool.bytes_in_use(), detail::block_bytes(size_class));
    pool.release(block);
  }
  EXPECT_EQ(pool.bytes_in_use(), 0U);
}

// Acquires blocks of the largest size until acquire() throws; the pool must be as it was before the
// failed call, and work on.
void exhaust_then_check() {
  SlabStore pool;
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

TEST(SlabStoreDeathTest, FailedMappingThrowsBadAllocAndChangesNothing) {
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
  SlabStore pool;
  std::vector<void*> blocks;
  blocks.reserve(100'000);
  limit_address_space(std::size_t{8} << 20);
  std::set_new_handler(make_room);
  while (handler_calls == 0)
    blocks.push_back(pool.acquire(kLargest));
  std::set_new_handler(nullptr);
  // The call that met the refusal went on after the handler and handed out its block.
  std::fill_n(static_cast<unsigned char*>(blocks.back()), detail::block_bytes(kLargest), 1);
  std::_Exit(handler_calls == 1 ? 0 : 9);
}

TEST(SlabStoreDeathTest, FailedMappingCallsTheNewHandlerAndRetries) {
  if (!address_space_limit_works()) GTEST_SKIP() << "address-space limit under a sanitizer";
  EXPECT_EXIT(acquire_with_handler(), testing::ExitedWithCode(0), "");
}

void acquire_under_fatal_handler() {
  SlabStore pool;
  std::vector<void*> blocks;
  blocks.reserve(100'000);
  limit_address_space(std::size_t{8} << 20);
  std::set_new_handler([] { base::fatal_memory_exhausted(); });
  for (;;)
    blocks.push_back(pool.acquire(kLargest));
}

// The program's new-handler makes exhaustion fatal; a pool that cannot map reports it so too.
TEST(SlabStoreDeathTest, FailedMappingUnderTheProgramsHandlerIsAFatalReport) {
  if (!address_space_limit_works()) GTEST_SKIP() << "address-space limit under a sanitizer";
  EXPECT_DEATH(acquire_under_fatal_handler(), "\nmemory allocation failed\n");
}

// The pool populates regions ahead of its slabs and repopulates slabs whose pages went back: none
// of it may touch a block in use. Blocks of every size are filled with their own pattern while a
// book grows over several regions, half of them go back (so idle slabs are dropped), the book
// grows again into the dropped slabs, and every block still held keeps its pattern.
TEST(SlabStore, PopulatingAheadLeavesBlocksInUseAlone) {
  struct Held {
    unsigned char* bytes;
    std::size_t size;
    unsigned char pattern;
  };
  SlabStore pool;
  std::vector<Held> held;
  std::size_t bytes_held = 0;
  const auto acquire_filled = [&](std::size_t n) {
    const std::size_t size_class = n % SlabStore::kSizeClasses;
    const std::size_t bytes = detail::block_bytes(size_class);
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
    if ((reinterpret_cast<std::uintptr_t>(block.bytes) / SlabStore::kSlabBytes) % 2 == 0) {
      kept.push_back(block);
    } else {
      pool.release(block.bytes);
      bytes_held -= block.size;
    }
  }
  held = std::move(kept);
  EXPECT_LT(pool.slabs_in_use(), peak_slabs);
  EXPECT_LE(pool.idle_slabs(), 2 * std::max(pool.floor_slabs(), pool.slabs_in_use() / 4));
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
TEST(SlabStoreDeathTest, UseOfFreeMemoryIsReportedUnderAddressSanitizer) {
  if (address_space_limit_works()) GTEST_SKIP() << "needs AddressSanitizer";
  SlabStore pool;
  auto* block = static_cast<unsigned char*>(pool.acquire(1));
  block[0] = 1;
  EXPECT_DEATH(block[detail::block_bytes(1)] = 1, "use-after-poison");  // never handed out
  pool.release(block);
  EXPECT_DEATH(block[8] = 1, "use-after-poison");
  auto* again = static_cast<unsigned char*>(pool.acquire(1));
  EXPECT_EQ(again, block);
  std::fill_n(again, detail::block_bytes(1), 2);  // handed out again: all of it usable
  pool.release(again);
}

// Slabs carved from a populated step, and dropped slabs populated again for reuse, are poisoned
// like any other: past the blocks handed out, nothing is usable.
TEST(SlabStoreDeathTest, PopulatedSlabSpaceStaysPoisonedUnderAddressSanitizer) {
  if (address_space_limit_works()) GTEST_SKIP() << "needs AddressSanitizer";
  SlabStore pool;
  std::vector<void*> grown = fill_slabs(pool, 200);  // past the first regions and their steps
  for (void* block : grown)
    pool.release(block);  // most slabs are dropped: their pages go back
  auto* block = static_cast<unsigned char*>(pool.acquire(kLargest));
  std::fill_n(block, detail::block_bytes(kLargest), 3);
  EXPECT_DEATH(block[detail::block_bytes(kLargest)] = 1, "use-after-poison");
  grown = fill_slabs(pool, 200);  // through the dropped slabs, populated again, and on
  auto* small = static_cast<unsigned char*>(pool.acquire(0));  // opens a slab of its own
  std::fill_n(small, detail::block_bytes(0), 4);
  EXPECT_DEATH(small[detail::block_bytes(0)] = 1, "use-after-poison");
  for (void* held : grown)
    pool.release(held);
  pool.release(block);
  pool.release(small);
}

}  // namespace
}  // namespace orvane
