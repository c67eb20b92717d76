/*
 * Queues a level's orders in linked blocks, adding at the tail and removing from the head, and
 * returns used-up blocks to the pool.
 */
#include "orvane/price_level.hpp"

namespace orvane {

void PriceLevel::add_block(OrderPool& pool) {
  OrderBlock* block = pool.acquire();
  if (tail_ == nullptr) {
    head_ = block;
    head_index_ = 0;
  } else {
    tail_->next = block;
  }
  tail_ = block;
  tail_index_ = 0;
}

// count must not exceed size_.
void PriceLevel::pop_front(std::size_t count, OrderPool& pool) noexcept {
  size_ -= count;
  if (size_ == 0) {
    for (OrderBlock* block = head_; block != nullptr;) {
      OrderBlock* next = block->next;
      pool.release(block);
      block = next;
    }
    head_ = tail_ = nullptr;
    head_index_ = 0;
    tail_index_ = OrderBlock::kCapacity;
    return;
  }
  // With 4 orders to a block, head index 3 and count 6 give 9: two blocks are released and the new
  // index is 1.
  std::size_t offset = head_index_ + count;
  while (offset >= OrderBlock::kCapacity) {
    OrderBlock* spent = head_;
    head_ = head_->next;
    pool.release(spent);
    offset -= OrderBlock::kCapacity;
  }
  head_index_ = static_cast<std::uint32_t>(offset);
}

}  // namespace orvane
