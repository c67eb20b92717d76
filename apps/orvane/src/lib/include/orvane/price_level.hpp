#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "orvane/order_pool.hpp"
#include "orvane/resting_order.hpp"

namespace orvane {

/// The orders resting at one price, oldest first: a queue of blocks from the ladder's pool.
/// Appending and removing from the front cost O(1) and never move the orders behind, so the
/// remaining orders keep their sequence however long the level grows. An empty level holds no
/// block.
class PriceLevel {
 public:
  /// Visits the orders of the level oldest first.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RestingOrder;
    using difference_type = std::ptrdiff_t;
    using pointer = RestingOrder*;
    using reference = RestingOrder&;

    Iterator() = default;
    Iterator(OrderBlock* block, std::uint32_t index, std::size_t left)
        : block_(block), index_(index), left_(left) {}

    reference operator*() const { return block_->orders[index_]; }
    pointer operator->() const { return &block_->orders[index_]; }
    Iterator& operator++() {
      --left_;
      if (++index_ == OrderBlock::kCapacity) {
        block_ = block_->next;
        index_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.left_ == b.left_; }

   private:
    OrderBlock* block_ = nullptr;
    std::uint32_t index_ = 0;
    std::size_t left_ = 0;  // orders from here to the end of the level
  };

  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  [[nodiscard]] Iterator begin() const noexcept { return {head_, head_index_, size_}; }
  [[nodiscard]] Iterator end() const noexcept { return {}; }

  [[nodiscard]] RestingOrder& front() const noexcept { return head_->orders[head_index_]; }

  /// Appends `order` as the newest order of the level, taking storage from `pool`.
  void push_back(const RestingOrder& order, OrderPool& pool) {
    if (tail_index_ == OrderBlock::kCapacity) add_block(pool);
    tail_->orders[tail_index_++] = order;
    ++size_;
  }

  /// Removes the `count` oldest orders (at most size()), returning emptied blocks to `pool`.
  void pop_front(std::size_t count, OrderPool& pool) noexcept;

 private:
  void add_block(OrderPool& pool);  // a fresh tail block, the first one of an empty level too

  OrderBlock* head_ = nullptr;
  OrderBlock* tail_ = nullptr;
  std::uint32_t head_index_ = 0;  // first live slot of head_
  // First free slot of tail_. Without a block it reads as a full one, so that appending checks one
  // condition for both cases.
  std::uint32_t tail_index_ = OrderBlock::kCapacity;
  std::size_t size_ = 0;
};

}  // namespace orvane
