#include "orvane/price_level.hpp"

#include <algorithm>
#include <cstring>

namespace orvane {

using detail::BlockPool;
using detail::OrderBlock;
namespace {

// The smallest block that holds `orders` orders, or the largest block.
std::size_t size_class_for(std::size_t orders) noexcept {
  std::size_t size_class = 0;
  while (size_class + 1 < BlockPool::kSizeClasses && OrderBlock::capacity_of(size_class) < orders)
    ++size_class;
  return size_class;
}

OrderBlock* new_block(std::size_t size_class, BlockPool& pool) {
  return ::new (pool.acquire(size_class, OrderBlock::bytes_of(size_class))) OrderBlock{
      nullptr, OrderBlock::capacity_of(size_class), static_cast<std::uint16_t>(size_class)};
}

void give_back(OrderBlock* block, BlockPool& pool) noexcept {
  pool.release(block, block->size_class, OrderBlock::bytes_of(block->size_class));
}

}  // namespace

std::size_t PriceLevel::size() const noexcept {
  std::size_t count = inline_head_ ? 1 : 0;
  for (const OrderBlock* block = head_; block != nullptr; block = block->next) {
    const std::size_t end = block == tail_ ? tail_index_ : block->capacity;
    count += end - (block == head_ ? head_index_ : 0);
  }
  return count;
}

void PriceLevel::release_blocks(BlockPool& pool) noexcept {
  for (OrderBlock* block = head_; block != nullptr;) {
    OrderBlock* next = block->next;
    give_back(block, pool);
    block = next;
  }
  head_ = tail_ = nullptr;
  head_index_ = tail_index_ = tail_capacity_ = 0;
  inline_head_ = false;
}

void PriceLevel::push_back_slow(const RestingOrder& order, BlockPool& pool) {
  if (empty()) {
    write_fields(first_, order);
    inline_head_ = true;
    return;
  }
  append_block(pool);
  write_fields(*::new (tail_->orders() + tail_index_++) RestingOrder, order);
}

void PriceLevel::append_block(BlockPool& pool) {
  // A new block about the size of the level so far: the orders in its only block when it has
  // one, else twice the newest block.
  std::size_t size_class = 0;
  if (tail_ != nullptr && head_ == tail_) {
    size_class = size_class_for((inline_head_ ? 1U : 0U) + tail_index_ - head_index_);
  } else if (tail_ != nullptr) {
    size_class = std::min<std::size_t>(tail_->size_class + 1U, BlockPool::kSizeClasses - 1);
  }
  OrderBlock* block = new_block(size_class, pool);
  if (tail_ == nullptr) {
    head_ = block;
    head_index_ = 0;
  } else {
    tail_->next = block;
  }
  tail_ = block;
  tail_index_ = 0;
  tail_capacity_ = block->capacity;
}

void PriceLevel::pop_front_blocks(std::size_t count, BlockPool& pool) noexcept {
  if (count == 0) return;
  if (inline_head_) {
    inline_head_ = false;
    --count;
  }
  while (count > 0) {
    const std::size_t in_head = (head_ == tail_ ? tail_index_ : head_->capacity) - head_index_;
    if (count < in_head) {
      head_index_ = static_cast<std::uint16_t>(head_index_ + count);
      break;
    }
    count -= in_head;
    OrderBlock* spent = head_;
    head_ = head_->next;
    head_index_ = 0;
    give_back(spent, pool);
    if (head_ == nullptr) {
      tail_ = nullptr;
      tail_index_ = 0;
      tail_capacity_ = 0;
      return;
    }
  }
  compact_if_sparse(pool);
}

// A level whose blocks hold four times its orders or more moves them to one block of their size,
// so a level that once was long does not keep large blocks for a few orders. Only a level of one
// or two blocks can be that sparse: blocks between the head and the tail are full, and each block
// is at most about twice the size of the one before.
void PriceLevel::compact_if_sparse(BlockPool& pool) noexcept {
  if (head_ == nullptr || (head_ != tail_ && head_->next != tail_)) return;
  const std::size_t in_head = (head_ == tail_ ? tail_index_ : head_->capacity) - head_index_;
  const std::size_t in_tail = head_ == tail_ ? 0 : tail_index_;
  const std::size_t largest = std::max(head_->capacity, tail_->capacity);
  const std::size_t live = in_head + in_tail;
  if (largest < OrderBlock::capacity_of(2) || live * 4 > largest) return;
  const std::size_t size_class = size_class_for(live);
  void* bytes = pool.try_acquire(size_class, OrderBlock::bytes_of(size_class));
  if (bytes == nullptr) return;  // no memory now: the level stays as it is, whole
  auto* block = ::new (bytes) OrderBlock{nullptr, OrderBlock::capacity_of(size_class),
                                         static_cast<std::uint16_t>(size_class)};
  std::memcpy(static_cast<void*>(block->orders()), head_->orders() + head_index_,
              in_head * sizeof(RestingOrder));
  std::memcpy(static_cast<void*>(block->orders() + in_head), tail_->orders(),
              in_tail * sizeof(RestingOrder));
  if (tail_ != head_) give_back(tail_, pool);
  give_back(head_, pool);
  head_ = tail_ = block;
  head_index_ = 0;
  tail_index_ = static_cast<std::uint16_t>(live);
  tail_capacity_ = block->capacity;
}

bool PriceLevel::relocate(BlockPool& pool) noexcept {
  OrderBlock** link = &head_;  // the pointer to the block at hand
  for (OrderBlock* block = head_; block != nullptr; block = block->next) {
    if (pool.is_moving(block)) {
      void* bytes = pool.try_acquire(block->size_class, OrderBlock::bytes_of(block->size_class));
      if (bytes == nullptr) return false;
      // The header and the live orders; slots before the head and after the tail hold nothing.
      const std::size_t from = block == head_ ? head_index_ : 0;
      const std::size_t to = block == tail_ ? tail_index_ : block->capacity;
      auto* moved = ::new (bytes) OrderBlock(*block);
      std::memcpy(static_cast<void*>(moved->orders() + from), block->orders() + from,
                  (to - from) * sizeof(RestingOrder));
      if (tail_ == block) tail_ = moved;
      *link = moved;
      give_back(block, pool);
      block = moved;
    }
    link = &block->next;
  }
  return true;
}

}  // namespace orvane
