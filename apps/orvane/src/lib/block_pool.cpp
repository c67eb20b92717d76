/*
 * Hands out fixed-size blocks cut from 64 KiB slabs and takes them back. acquire() uses the first
 * slab with room for the size; failing that, open_slab() supplies one from the idle list, then
 * from dropped address ranges, then from the uncarved rest of the newest region. release() finds
 * the slab through the block's address and, once its last block is back, passes it to retire(),
 * which may drop pages. Nothing here locks, so calls on one pool must not overlap.
 */
#include "orvane/block_pool.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

#include "orvane/fatal.hpp"

namespace orvane {
namespace {

constexpr std::size_t kFirstRegionBytes = std::size_t{256} << 10;
constexpr std::size_t kLargestRegionBytes = std::size_t{32} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The link overwrites the start of a freed block, so free lists need no storage of their own.
struct FreeBlock {
  void* next;
};

// Maps `bytes` of zeroed memory aligned to `alignment`, trimming the unaligned ends.
void* map_aligned(std::size_t bytes, std::size_t alignment) {
  // The extra `alignment` bytes guarantee an aligned start wherever the mapping lands. With a
  // 0x10000 alignment and a start ending in 0x3000, head is 0xD000 and tail 0x3000. The rounding
  // needs a power of two.
  const std::size_t padded = bytes + alignment;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) fatal_error("memory allocation failed");
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = padded - head - bytes;
  std::byte* const base = static_cast<std::byte*>(raw) + head;  // a pointer into the mapping
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(base + bytes, tail);
  return base;
}

}  // namespace

// Slab headers live in the mapped regions and never point at the pool, so moving the pointers is
// enough. The source is left as an empty pool that unmaps nothing.
BlockPool::BlockPool(BlockPool&& other) noexcept
    : with_room_(std::exchange(other.with_room_, {})),
      idle_(std::exchange(other.idle_, nullptr)),
      idle_count_(std::exchange(other.idle_count_, 0)),
      slabs_in_use_(std::exchange(other.slabs_in_use_, 0)),
      dropped_(std::exchange(other.dropped_, {})),
      regions_(std::exchange(other.regions_, {})),
      carve_(std::exchange(other.carve_, nullptr)),
      carve_end_(std::exchange(other.carve_end_, nullptr)) {}

BlockPool& BlockPool::operator=(BlockPool&& other) noexcept {
  if (this != &other) {
    // Must come first: regions_ is the only record of what to unmap.
    unmap_all();
    with_room_ = std::exchange(other.with_room_, {});
    idle_ = std::exchange(other.idle_, nullptr);
    idle_count_ = std::exchange(other.idle_count_, 0);
    slabs_in_use_ = std::exchange(other.slabs_in_use_, 0);
    dropped_ = std::exchange(other.dropped_, {});
    regions_ = std::exchange(other.regions_, {});
    carve_ = std::exchange(other.carve_, nullptr);
    carve_end_ = std::exchange(other.carve_end_, nullptr);
  }
  return *this;
}

BlockPool::~BlockPool() {
  unmap_all();
}

std::size_t BlockPool::mapped_bytes() const noexcept {
  std::size_t total = 0;
  for (const Region& region : regions_)
    total += region.bytes;
  return total;
}

BlockPool::Slab* BlockPool::slab_of(void* block) noexcept {
  // Works because regions start on a slab boundary and slabs are a power of two in size: an
  // address ending in 0x23040 has offset 0x3040, so its slab ends in 0x20000.
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(block) & (kSlabBytes - 1);
  return reinterpret_cast<Slab*>(static_cast<std::byte*>(block) - offset);
}

void* BlockPool::acquire(std::size_t size_class) {
  Slab* slab = with_room_[size_class];
  if (slab == nullptr) slab = open_slab(size_class);
  void* block = slab->free_list;
  if (block != nullptr) {
    slab->free_list = static_cast<FreeBlock*>(block)->next;
  } else {
    // With room left and no freed block, every carved block is in use, so carved is still below
    // capacity. For 4 KiB blocks the offsets run from 4096 to 61440.
    ++slab->carved;  // slot 0 is the header
    block = reinterpret_cast<std::byte*>(slab) + slab->carved * block_bytes(size_class);
  }
  if (++slab->live == slab->capacity) {  // full: off the list of slabs with room
    // The slab is the list head here. Its own links go stale while it is full; release() rewrites
    // them.
    with_room_[size_class] = slab->next;
    if (slab->next != nullptr) slab->next->prev = nullptr;
  }
  return block;
}

void BlockPool::release(void* block) noexcept {
  Slab* slab = slab_of(block);
  ::new (block) FreeBlock{slab->free_list};
  slab->free_list = block;
  Slab*& list = with_room_[slab->size_class];
  if (slab->live-- == slab->capacity) {  // was full: back on the list of slabs with room
    slab->prev = nullptr;
    slab->next = list;
    if (list != nullptr) list->prev = slab;
    list = slab;
  }
  if (slab->live > 0) return;
  // No predecessor means the slab heads its list, so the head itself has to move.
  if (slab->prev != nullptr) {
    slab->prev->next = slab->next;
  } else {
    list = slab->next;
  }
  if (slab->next != nullptr) slab->next->prev = slab->prev;
  retire(slab);
}

BlockPool::Slab* BlockPool::open_slab(std::size_t size_class) {
  std::byte* base = nullptr;
  // Idle slabs go first because their pages are still resident.
  if (idle_ != nullptr) {
    base = reinterpret_cast<std::byte*>(std::exchange(idle_, idle_->next));
    --idle_count_;
  } else if (!dropped_.empty()) {
    base = dropped_.back();
    dropped_.pop_back();
  } else {
    if (carve_ == carve_end_) map_region();
    base = std::exchange(carve_, carve_ + kSlabBytes);
  }
  ++slabs_in_use_;
  // One slot goes to the header: 1023 blocks of 64 bytes, 15 of 4 KiB.
  const auto capacity = static_cast<std::uint32_t>(kSlabBytes / block_bytes(size_class) - 1);
  // A fresh header forgets the old free list and carving, which lets a reused slab change block
  // size.
  Slab* slab = ::new (base)
      Slab{nullptr, nullptr, nullptr, 0, 0, capacity, static_cast<std::uint32_t>(size_class)};
  // Overwriting the head loses nothing, as acquire() calls this only when the list is empty.
  with_room_[size_class] = slab;
  return slab;
}

void BlockPool::retire(Slab* slab) noexcept {
  --slabs_in_use_;
  slab->next = idle_;
  idle_ = slab;
  ++idle_count_;
  // With 100 slabs still in use keep is 50, so the 101st idle slab triggers a drop to 50.
  const std::size_t keep = std::max(kMinIdleSlabs, slabs_in_use_ / 2);
  if (idle_count_ > 2 * keep) drop_idle(keep);
}

// Gives the pages of idle slabs back until `keep` remain, in one call per run of neighbouring
// slabs: each call costs a flush of the address translations, more than the pages themselves.
void BlockPool::drop_idle(std::size_t keep) noexcept {
  // Entries before this index were dropped earlier and need no second call. An index survives the
  // vector growing, an iterator would not.
  const std::size_t first = dropped_.size();
  // Keeping the addresses may allocate; without memory that is a fatal error.
  while (idle_count_ > keep) {
    // The link sits in the slab's own pages, so it must be read before they are discarded.
    dropped_.push_back(reinterpret_cast<std::byte*>(std::exchange(idle_, idle_->next)));
    --idle_count_;
  }
  const auto batch = dropped_.begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(batch, dropped_.end());
  for (auto run = batch; run != dropped_.end();) {
    auto run_end = run + 1;
    while (run_end != dropped_.end() && *run_end == *(run_end - 1) + kSlabBytes)
      ++run_end;
    // Advice only: should the system refuse, the pages stay resident and are reused all the same.
    ::madvise(*run, static_cast<std::size_t>(run_end - run) * kSlabBytes, MADV_DONTNEED);
    run = run_end;
  }
}

void BlockPool::map_region() {
  // Each size is a whole number of slabs, so carve_ meets carve_end_ exactly. The fourth region is
  // the first to reach 2 MiB.
  const std::size_t bytes = regions_.empty()
                                ? kFirstRegionBytes
                                : std::min(regions_.back().bytes * 2, kLargestRegionBytes);
  void* base = nullptr;
  if (bytes >= kHugePageBytes) {
    base = map_aligned(bytes, kHugePageBytes);
    // Advice only: without transparent huge pages the region works the same, with more faults.
    ::madvise(base, bytes, MADV_HUGEPAGE);
  } else {
    base = map_aligned(bytes, kSlabBytes);
  }
  regions_.push_back(Region{base, bytes});
  carve_ = static_cast<std::byte*>(base);
  carve_end_ = carve_ + bytes;
}

void BlockPool::unmap_all() noexcept {
  for (const Region& region : regions_)
    ::munmap(region.base, region.bytes);
  regions_.clear();
  dropped_.clear();
  // These lists point into the memory just unmapped, so they must be cleared with it.
  with_room_ = {};
  idle_ = nullptr;
  idle_count_ = 0;
  slabs_in_use_ = 0;
  carve_ = nullptr;
  carve_end_ = nullptr;
}

}  // namespace orvane
