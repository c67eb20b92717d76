#include "orvane/detail/block_pool.hpp"

#include <new>
#include <utility>

namespace orvane::detail {

BlockPool::BlockPool(BlockPool&& other) noexcept
    : slabs_(std::move(other.slabs_)),
      heap_bytes_(std::exchange(other.heap_bytes_, 0)),
      held_at_(std::exchange(other.held_at_, 0)),
      moves_(std::exchange(other.moves_, Moves::None)) {}

BlockPool& BlockPool::operator=(BlockPool&& other) noexcept {
  if (this != &other) {
    slabs_ = std::move(other.slabs_);
    heap_bytes_ = std::exchange(other.heap_bytes_, 0);
    held_at_ = std::exchange(other.held_at_, 0);
    moves_ = std::exchange(other.moves_, Moves::None);
  }
  return *this;
}

void* BlockPool::try_acquire(std::size_t size_class, std::size_t used) noexcept {
  if (slabs_ != nullptr && moves_ != Moves::ToHeap) return slabs_->try_acquire(size_class);
  void* block = ::operator new(used, std::nothrow);
  if (block != nullptr) heap_bytes_ += used;
  return block;
}

void BlockPool::begin_moves() noexcept {
  held_at_ = 0;
  if (slabs_ == nullptr) {
    // Best effort like every move: without memory for the store's own record, the book stays
    // on the heap until its blocks in use have changed by a quarter.
    slabs_.reset(new (std::nothrow) SlabStore());
    if (slabs_ == nullptr) {
      held_at_ = bytes_in_use();
      return;
    }
    moves_ = Moves::ToSlabs;
    return;
  }
  if (bytes_in_use() < kHeapReturnBytes) {
    moves_ = Moves::ToHeap;
    slabs_->begin_moves(true);
    return;
  }
  if (slabs_->sparse()) {
    moves_ = Moves::CompactSlabs;
    slabs_->begin_moves();
  } else {
    moves_ = Moves::ToSlabs;  // blocks left on the heap by moves that fell short
  }
}

bool BlockPool::is_moving(const void* block) const noexcept {
  switch (moves_) {
    case Moves::ToSlabs:
      return heap_bytes_ != 0 && !slabs_->contains(block);
    case Moves::ToHeap:
      return slabs_->contains(block);
    case Moves::CompactSlabs:
      // SlabStore::is_moving() reads the block's slab: only a slab block may ask it.
      if (heap_bytes_ != 0 && !slabs_->contains(block)) return true;
      return SlabStore::is_moving(block);
    case Moves::None:
      break;
  }
  return false;
}

void BlockPool::end_moves(bool complete) noexcept {
  switch (moves_) {
    case Moves::ToSlabs:
      break;
    case Moves::CompactSlabs:
      slabs_->end_moves();
      break;
    case Moves::ToHeap:
      slabs_->end_moves();
      if (slabs_->slabs_in_use() == 0) slabs_.reset();  // unmaps its regions
      break;
    case Moves::None:
      break;
  }
  moves_ = Moves::None;
  if (!complete) held_at_ = bytes_in_use();
}

}  // namespace orvane::detail
