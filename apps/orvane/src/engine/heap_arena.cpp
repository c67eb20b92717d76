#include "orvane/detail/heap_arena.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <utility>

#include "orvane/internal/poison.hpp"

namespace orvane::detail {

using internal::poison;
using internal::unpoison;

namespace {

struct FreeBlock {
  void* next;
};

}  // namespace

HeapArena::HeapArena(HeapArena&& other) noexcept
    : free_(std::exchange(other.free_, {})),
      chunks_(std::exchange(other.chunks_, nullptr)),
      retired_(std::exchange(other.retired_, nullptr)),
      carve_(std::exchange(other.carve_, nullptr)),
      carve_end_(std::exchange(other.carve_end_, nullptr)),
      bytes_in_use_(std::exchange(other.bytes_in_use_, 0)),
      retired_in_use_(std::exchange(other.retired_in_use_, 0)),
      held_bytes_(std::exchange(other.held_bytes_, 0)) {}

HeapArena& HeapArena::operator=(HeapArena&& other) noexcept {
  if (this != &other) {
    free_chunks();
    free_ = std::exchange(other.free_, {});
    chunks_ = std::exchange(other.chunks_, nullptr);
    retired_ = std::exchange(other.retired_, nullptr);
    carve_ = std::exchange(other.carve_, nullptr);
    carve_end_ = std::exchange(other.carve_end_, nullptr);
    bytes_in_use_ = std::exchange(other.bytes_in_use_, 0);
    retired_in_use_ = std::exchange(other.retired_in_use_, 0);
    held_bytes_ = std::exchange(other.held_bytes_, 0);
  }
  return *this;
}

void* HeapArena::try_acquire(std::size_t size_class) noexcept {
  void*& head = free_[size_class];
  if (head != nullptr) return take_free(head, size_class);
  return acquire_new(size_class, true);
}

// A block of a size whose free list is empty: half of a larger free block, else new space.
void* HeapArena::acquire_new(std::size_t size_class, bool nothrow) {
  if (void* block = split_larger(size_class); block != nullptr) return block;
  return carve(size_class, nothrow);
}

// The smallest free block larger than `size_class`, split in halves down to that size: the upper
// halves go to the free lists of their sizes, the lowest part is handed out. Null when there is
// none.
void* HeapArena::split_larger(std::size_t size_class) noexcept {
  std::size_t larger = size_class + 1;
  while (larger < kBlockSizeClasses && free_[larger] == nullptr)
    ++larger;
  if (larger == kBlockSizeClasses) return nullptr;
  void* head = free_[larger];
  unpoison(head, sizeof(FreeBlock));
  free_[larger] = static_cast<FreeBlock*>(head)->next;
  auto* block = static_cast<std::byte*>(head);
  while (larger-- > size_class) {
    std::byte* upper = block + block_bytes(larger);
    unpoison(upper, sizeof(FreeBlock));
    ::new (upper) FreeBlock{free_[larger]};
    poison(upper, block_bytes(larger));
    free_[larger] = upper;
  }
  unpoison(block, block_bytes(size_class));
  bytes_in_use_ += block_bytes(size_class);
  return block;
}

void* HeapArena::take_free(void*& head, std::size_t size_class) noexcept {
  void* block = head;
  unpoison(block, block_bytes(size_class));
  head = static_cast<FreeBlock*>(block)->next;
  bytes_in_use_ += block_bytes(size_class);
  return block;
}

// The next never-used block of the newest chunk, after a new chunk when the newest one has no
// room: a quarter of what the arena holds (the first after a renewal sized to what is in use),
// at least kFirstChunkBytes and the block, at most kLargestChunkBytes. Null, the arena unchanged,
// when `nothrow` and the heap has no memory; without `nothrow` the failure is operator new's.
void* HeapArena::carve(std::size_t size_class, bool nothrow) {
  const std::size_t bytes = block_bytes(size_class);
  if (static_cast<std::size_t>(carve_end_ - carve_) < bytes) {
    // A quarter of what the arena holds, so that the part never carved stays small; after a
    // renewal, what is in use.
    const std::size_t wanted = chunks_ == nullptr
                                   ? std::bit_ceil(std::max(bytes_in_use_, std::size_t{1}))
                                   : std::bit_floor(held_bytes_ / 4);
    const std::size_t chunk_bytes =
        std::max(std::clamp(wanted, kFirstChunkBytes, kLargestChunkBytes), bytes);
    const std::size_t total = chunk_bytes + sizeof(Chunk);
    void* memory = nothrow ? ::operator new(total, std::nothrow) : ::operator new(total);
    if (memory == nullptr) return nullptr;
    keep_rest();
    auto* first = static_cast<std::byte*>(memory);
    chunks_ = ::new (first + chunk_bytes) Chunk{chunks_, chunk_bytes};
    held_bytes_ += chunk_bytes;
    carve_ = first;
    carve_end_ = first + chunk_bytes;
    poison(first, chunk_bytes);
  }
  void* block = std::exchange(carve_, carve_ + bytes);
  unpoison(block, bytes);
  bytes_in_use_ += bytes;
  return block;
}

// Cuts what is left of the newest chunk into blocks, largest first, onto the free lists: a
// chunk's size and every block's are multiples of 64 bytes, so nothing is left over.
void HeapArena::keep_rest() noexcept {
  for (std::size_t size_class = kBlockSizeClasses; size_class-- > 0;) {
    const std::size_t bytes = block_bytes(size_class);
    while (static_cast<std::size_t>(carve_end_ - carve_) >= bytes) {
      void* block = std::exchange(carve_, carve_ + bytes);
      unpoison(block, sizeof(FreeBlock));
      ::new (block) FreeBlock{free_[size_class]};
      poison(block, bytes);
      free_[size_class] = block;
    }
  }
}

void HeapArena::release(void* block, std::size_t size_class) noexcept {
  const std::size_t bytes = block_bytes(size_class);
  bytes_in_use_ -= bytes;
  if (retired_ != nullptr && in_chunks(retired_, block)) {  // its chunk goes at end_renewal()
    retired_in_use_ -= bytes;
    poison(block, bytes);
    return;
  }
  ::new (block) FreeBlock{free_[size_class]};
  poison(block, bytes);
  free_[size_class] = block;
}

bool HeapArena::in_chunks(const Chunk* chunk, const void* block) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  for (; chunk != nullptr; chunk = chunk->older) {
    const auto end = reinterpret_cast<std::uintptr_t>(chunk);
    if (at < end && end - at <= chunk->bytes) return true;
  }
  return false;
}

bool HeapArena::contains(const void* block) const noexcept {
  return in_chunks(chunks_, block) || in_chunks(retired_, block);
}

bool HeapArena::is_retired(const void* block) const noexcept {
  return in_chunks(retired_, block);
}

std::size_t HeapArena::chunks() const noexcept {
  std::size_t count = 0;
  for (const Chunk* chunk = chunks_; chunk != nullptr; chunk = chunk->older)
    ++count;
  for (const Chunk* chunk = retired_; chunk != nullptr; chunk = chunk->older)
    ++count;
  return count;
}

void HeapArena::begin_renewal() noexcept {
  retired_ = std::exchange(chunks_, nullptr);
  retired_in_use_ = bytes_in_use_;
  free_ = {};
  carve_ = nullptr;
  carve_end_ = nullptr;
}

void HeapArena::end_renewal() noexcept {
  if (retired_in_use_ == 0) {
    for (const Chunk* chunk = retired_; chunk != nullptr; chunk = chunk->older)
      held_bytes_ -= chunk->bytes;
    free_list(std::exchange(retired_, nullptr));
    return;
  }
  // Some blocks could not move (no memory): their chunks stay, behind the new ones.
  Chunk** last = &chunks_;
  while (*last != nullptr)
    last = &(*last)->older;
  *last = std::exchange(retired_, nullptr);
  retired_in_use_ = 0;
}

void HeapArena::free_list(Chunk* chunk) noexcept {
  while (chunk != nullptr) {
    Chunk* older = chunk->older;
    std::byte* first = reinterpret_cast<std::byte*>(chunk) - chunk->bytes;
    unpoison(first, chunk->bytes);  // the heap may hand the memory to others
    ::operator delete(first);
    chunk = older;
  }
}

void HeapArena::free_chunks() noexcept {
  free_list(std::exchange(chunks_, nullptr));
  free_list(std::exchange(retired_, nullptr));
  free_ = {};
  carve_ = nullptr;
  carve_end_ = nullptr;
  bytes_in_use_ = 0;
  retired_in_use_ = 0;
  held_bytes_ = 0;
}

}  // namespace orvane::detail
