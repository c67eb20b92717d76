#include "orvane/detail/block_pool.hpp"

#include <new>
#include <utility>

namespace orvane::detail {

BlockPool::BlockPool(BlockPool&& other) noexcept
    : slabs_(std::move(other.slabs_)), heap_bytes_(std::exchange(other.heap_bytes_, 0)) {}

BlockPool& BlockPool::operator=(BlockPool&& other) noexcept {
  if (this != &other) {
    slabs_ = std::move(other.slabs_);
    heap_bytes_ = std::exchange(other.heap_bytes_, 0);
  }
  return *this;
}

void* BlockPool::try_acquire(std::size_t size_class, std::size_t used) noexcept {
  if (slabs_ != nullptr && slabs_->moves != Moves::ToHeap)
    return slabs_->store.try_acquire(size_class);
  void* block = ::operator new(used, std::nothrow);
  if (block != nullptr) {
    heap_bytes_ += used;
    HeapTouch::taken(used, heap_room());
  }
  return block;
}

void BlockPool::begin_moves() noexcept {
  if (slabs_ == nullptr) {
    // Best effort like every move: without memory for the store's own record, the book stays
    // on the heap and tries again after its next submission (one failed allocation).
    slabs_.reset(new (std::nothrow) Slabs());
    if (slabs_ == nullptr) return;
    slabs_->moves = Moves::ToSlabs;
    return;
  }
  slabs_->held_at = 0;
  if (returns_to_heap()) {
    slabs_->moves = Moves::ToHeap;
    slabs_->store.begin_moves(true);
    return;
  }
  if (slabs_->store.sparse()) {
    slabs_->moves = Moves::CompactSlabs;
    slabs_->store.begin_moves();
  } else {
    slabs_->moves = Moves::ToSlabs;  // blocks left on the heap by moves that fell short
  }
}

void BlockPool::reserve(std::size_t bytes) {
  if (slabs_ == nullptr && heap_bytes_ <= kHeapLimitBytes && bytes <= kHeapLimitBytes - heap_bytes_)
    return;
  // A record made here joins the pool only once its store has what was asked for.
  std::unique_ptr<Slabs> made = slabs_ == nullptr ? std::make_unique<Slabs>() : nullptr;
  Slabs& slabs = made != nullptr ? *made : *slabs_;
  slabs.store.reserve(bytes);
  slabs.reserved = true;
  if (made != nullptr) slabs_ = std::move(made);
}

bool BlockPool::is_moving(const void* block) const noexcept {
  if (slabs_ == nullptr) return false;
  switch (slabs_->moves) {
    case Moves::ToSlabs:
      return heap_bytes_ != 0 && !slabs_->store.contains(block);
    case Moves::ToHeap:
      return slabs_->store.contains(block);
    case Moves::CompactSlabs:
      // SlabStore::is_moving() reads the block's slab: only a slab block may ask it.
      if (heap_bytes_ != 0 && !slabs_->store.contains(block)) return true;
      return SlabStore::is_moving(block);
    case Moves::None:
      break;
  }
  return false;
}

void BlockPool::end_moves(bool complete) noexcept {
  if (slabs_ == nullptr) return;
  switch (slabs_->moves) {
    case Moves::ToSlabs:  // blocks that just arrived may leave the slabs sparse: hold off then
    case Moves::CompactSlabs:
      slabs_->store.end_moves();
      break;
    case Moves::ToHeap:
      slabs_->store.end_moves();
      if (slabs_->store.slabs_in_use() == 0) {
        slabs_.reset();  // unmaps its regions
        return;
      }
      break;
    case Moves::None:
      break;
  }
  slabs_->moves = Moves::None;
  if (!complete) slabs_->held_at = bytes_in_use();
}

}  // namespace orvane::detail
