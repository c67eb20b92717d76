/*
 * Hands out order blocks from memory mapped directly from the system. A released block goes on a
 * free list and is reused first; otherwise the next block is cut from the newest region at
 * cursor_, and a new region is mapped when that one is used up. Regions are unmapped only when the
 * pool is destroyed or assigned over, so blocks must not be used after that.
 */
#include "orvane/order_pool.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "orvane/fatal.hpp"

namespace orvane {
namespace {

constexpr std::size_t kFirstRegionBytes = std::size_t{64} << 10;
constexpr std::size_t kLargestRegionBytes = std::size_t{32} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void* map_anonymous(std::size_t bytes) {
  void* raw = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) fatal_error("memory allocation failed");
  return raw;
}

// Maps `bytes` of zeroed memory on a huge-page boundary, trimming the unaligned ends.
void* map_huge_aligned(std::size_t bytes) {
  constexpr std::size_t alignment = kHugePageBytes;
  const std::size_t padded = bytes + alignment;
  void* raw = map_anonymous(padded);
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds up to the next boundary. If start is at 3 MiB, aligned is 4 MiB, and the head and tail
  // cut off are 1 MiB each.
  const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = padded - head - bytes;
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

OrderPool::OrderPool(OrderPool&& other) noexcept
    : regions_(std::exchange(other.regions_, {})),
      free_list_(std::exchange(other.free_list_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)) {}

OrderPool& OrderPool::operator=(OrderPool&& other) noexcept {
  if (this != &other) {
    // The old regions must go first, since replacing the list would lose the only record of them.
    unmap_all();
    regions_ = std::exchange(other.regions_, {});
    free_list_ = std::exchange(other.free_list_, nullptr);
    cursor_ = std::exchange(other.cursor_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
  }
  return *this;
}

OrderPool::~OrderPool() {
  unmap_all();
}

OrderBlock* OrderPool::acquire() {
  if (free_list_ != nullptr) {
    OrderBlock* block = std::exchange(free_list_, free_list_->next);
    // Clears the free-list link, because a level follows next until it finds null.
    block->next = nullptr;
    return block;
  }
  // A pool without regions has both pointers null, so the difference is 0 and the first region is
  // mapped here.
  if (static_cast<std::size_t>(end_ - cursor_) < sizeof(OrderBlock)) map_next_region();
  OrderBlock* block = ::new (cursor_) OrderBlock;
  cursor_ += sizeof(OrderBlock);
  return block;
}

// The link is stored in the block itself, so releasing needs no memory and the last block released
// is the first reused.
void OrderPool::release(OrderBlock* block) noexcept {
  block->next = free_list_;
  free_list_ = block;
}

void OrderPool::map_next_region() {
  // Sizes run 64 KiB, 128 KiB and so on, reach the huge-page size with the sixth region and stop
  // growing at 32 MiB.
  const std::size_t bytes = regions_.empty()
                                ? kFirstRegionBytes
                                : std::min(regions_.back().bytes * 2, kLargestRegionBytes);
  void* base = nullptr;
  if (bytes >= kHugePageBytes) {
    base = map_huge_aligned(bytes);
    // Advice only: without transparent huge pages the region works the same, with more faults.
    ::madvise(base, bytes, MADV_HUGEPAGE);
  } else {
    base = map_anonymous(bytes);
  }
  regions_.push_back(Region{base, bytes});
  cursor_ = static_cast<std::byte*>(base);
  end_ = cursor_ + bytes;
}

void OrderPool::unmap_all() noexcept {
  for (const Region& region : regions_)
    ::munmap(region.base, region.bytes);
  regions_.clear();
  free_list_ = nullptr;
  cursor_ = nullptr;
  end_ = nullptr;
}

}  // namespace orvane
