#include "orvane/detail/block_pool.hpp"

#include <new>

namespace orvane::detail {

void* BlockPool::try_acquire(std::size_t size_class) noexcept {
  const bool to_arena =
      slabs_ == nullptr || moves_ == Moves::ToArena || moves_ == Moves::RenewArena;
  return to_arena ? arena_.try_acquire(size_class) : slabs_->try_acquire(size_class);
}

void BlockPool::begin_moves() noexcept {
  if (slabs_ == nullptr) {
    if (arena_.bytes_in_use() > kArenaLimitBytes) {
      // Best effort like every move: without memory for the store's own record, the book stays
      // in its arena until the next upkeep.
      slabs_.reset(new (std::nothrow) SlabStore());
      if (slabs_ != nullptr) {
        moves_ = Moves::ToSlabs;
        return;
      }
    }
    moves_ = Moves::RenewArena;
    arena_.begin_renewal();
    return;
  }
  if (bytes_in_use() < kArenaReturnBytes) {
    moves_ = Moves::ToArena;
    slabs_->begin_moves(true);
    return;
  }
  if (slabs_->sparse()) {
    moves_ = Moves::CompactSlabs;
    slabs_->begin_moves();
  } else {
    moves_ = Moves::ToSlabs;  // blocks left in the arena by moves that fell short
  }
}

bool BlockPool::is_moving(const void* block) const noexcept {
  switch (moves_) {
    case Moves::RenewArena:
      return arena_.is_retired(block);
    case Moves::ToSlabs:
      return arena_.contains(block);
    case Moves::ToArena:
      return !arena_.contains(block);
    case Moves::CompactSlabs:
      return arena_.contains(block) || SlabStore::is_moving(block);
    case Moves::None:
      break;
  }
  return false;
}

void BlockPool::end_moves() noexcept {
  switch (moves_) {
    case Moves::RenewArena:
      arena_.end_renewal();
      break;
    case Moves::ToSlabs:
      if (arena_.empty()) arena_.clear();
      break;
    case Moves::CompactSlabs:
      slabs_->end_moves();
      if (arena_.empty()) arena_.clear();
      break;
    case Moves::ToArena:
      slabs_->end_moves();
      if (slabs_->slabs_in_use() == 0) slabs_.reset();  // unmaps its regions
      break;
    case Moves::None:
      break;
  }
  moves_ = Moves::None;
}

}  // namespace orvane::detail
