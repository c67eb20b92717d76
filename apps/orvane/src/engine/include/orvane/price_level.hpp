#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>

#include "orvane/detail/block_pool.hpp"
#include "orvane/detail/order_block.hpp"
#include "orvane/resting_order.hpp"

namespace orvane {

namespace internal {
struct StorageAccess;
}
class Ladder;
struct LadderLevel;
struct OrderBook;

/// The orders resting at one price, oldest first.
///
/// The first order of a fresh level is held inside the level itself, so a level of one order
/// costs no block at all. Later orders go to a queue of blocks from the book's pool, each new
/// block sized to about the orders the level holds: a growing level takes blocks of 1 order,
/// then 4, 8, 17, 36, 72 and 143 (64 bytes to 4032; its 140th order is the first in a block of
/// 143), so its blocks hold at most about twice its orders. When removals leave a level's orders
/// filling a quarter of its largest block or less (only a level of one or two blocks can be that
/// sparse), they move to one block of their size: a level never holds much more than four times
/// its orders. Appending and removing from the front cost O(1) (amortised: a move copies at most
/// a quarter of a block, after at least a quarter of it was removed) and never move the orders
/// behind, so a fill at the head of a 100000-order level costs what it costs at the head of a
/// short one.
///
/// Memory bound, whatever the order of appends and removals: a level's blocks take at most 256
/// bytes an order (a sparse level has two blocks at most, the larger under four times its
/// orders; blocks between the head and the tail are full). The move to one block takes its block
/// without waiting for memory, and is skipped when there is none.
///
/// Read-only to everyone but its ladder and book: a level is read through a const ladder, and
/// neither copied nor changed outside them, so that no copy shares its blocks. The level is plain
/// data (56 bytes) that its ladder moves by copying its bytes: nothing points into it. Its blocks
/// are pointed to only by the level (head and tail) and by the block before them, so relocate()
/// can move them. An empty level holds no block. Reading costs O(1) per order visited.
class PriceLevel {
 public:
  /// Visits the orders of the level oldest first, run by run.
  template <typename Value>
  class BasicIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RestingOrder;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    BasicIterator() = default;
    BasicIterator(Value* at, Value* run_end, detail::OrderBlock* block, const PriceLevel* level)
        : at_(at), run_end_(run_end), block_(block), level_(level) {}

    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    BasicIterator& operator++() {
      if (++at_ == run_end_) next_run();
      return *this;
    }
    BasicIterator operator++(int) {
      BasicIterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const BasicIterator& a, const BasicIterator& b) {
      return a.at_ == b.at_;
    }

   private:
    void next_run() {
      // After the inline order the queue starts at the head block's first slot.
      detail::OrderBlock* next = block_ == nullptr ? level_->head_ : block_->next;
      if (next == nullptr) {
        at_ = nullptr;
        return;
      }
      block_ = next;
      at_ = next->orders();
      run_end_ = at_ + (next == level_->tail_ ? level_->tail_index_ : next->capacity);
    }

    Value* at_ = nullptr;  // null at the end
    Value* run_end_ = nullptr;
    detail::OrderBlock* block_ = nullptr;  // block of at_, null while at the inline order
    const PriceLevel* level_ = nullptr;
  };
  using ConstIterator = BasicIterator<const RestingOrder>;

  /// An empty level.
  PriceLevel() noexcept {}  // NOLINT(modernize-use-equals-default): leaves first_ unwritten

  [[nodiscard]] bool empty() const noexcept { return !inline_head_ && head_ == nullptr; }
  /// Counts the orders: O(blocks); the ladder keeps its own totals.
  [[nodiscard]] std::size_t size() const noexcept;

  [[nodiscard]] ConstIterator begin() const noexcept { return make_begin<const RestingOrder>(); }
  [[nodiscard]] ConstIterator end() const noexcept { return {}; }

  /// The oldest order; the level must not be empty.
  [[nodiscard]] const RestingOrder& front() const noexcept {
    return inline_head_ ? first_ : head_->orders()[head_index_];
  }

 private:
  friend class Ladder;
  friend struct LadderLevel;
  friend struct OrderBook;
  friend struct internal::StorageAccess;
  using Iterator = BasicIterator<RestingOrder>;
  using BlockPool = detail::BlockPool;
  using OrderBlock = detail::OrderBlock;

  /// A level holding `first` alone, inline.
  explicit PriceLevel(const RestingOrder& first) noexcept : first_(first), inline_head_(true) {}
  // Copied only by its ladder, which moves levels within and between its nodes.
  PriceLevel(const PriceLevel&) noexcept = default;
  PriceLevel& operator=(const PriceLevel&) noexcept = default;

  [[nodiscard]] Iterator begin() noexcept { return make_begin<RestingOrder>(); }
  [[nodiscard]] Iterator end() noexcept { return {}; }

  /// Appends `order` as the newest order of the level, taking storage from `pool`.
  void push_back(const RestingOrder& order, BlockPool& pool) {
    // One check covers a fresh level and a full tail block alike: both have no room at the tail.
    if (tail_index_ == tail_capacity_) {
      push_back_slow(order, pool);
      return;
    }
    write_fields(*::new (tail_->orders() + tail_index_++) RestingOrder, order);
  }

  /// Whether any order is held in a block: a level of one order holds it inline.
  [[nodiscard]] bool holds_blocks() const noexcept { return head_ != nullptr; }

  /// Removes the `count` oldest orders (at most all of them), giving emptied blocks back to
  /// `pool`.
  void pop_front(std::size_t count, BlockPool& pool) noexcept {
    if (head_ == nullptr) {  // at most the inline order, and no call for it
      if (count > 0) inline_head_ = false;
      return;
    }
    pop_front_blocks(count, pool);
  }

  /// Moves every block of the level for which BlockPool::is_moving() holds to a block from
  /// `pool`.try_acquire(), keeping the orders and their order. False when the pool had no block
  /// to give: the level then is whole, some of its blocks moved and the others not.
  [[nodiscard]] bool relocate(BlockPool& pool) noexcept;

  /// Gives every block of the level back to `pool`, leaving it empty. O(blocks).
  void release_blocks(BlockPool& pool) noexcept;

  // Copies `from` field by field: the caller has just written its fields one by one, and a
  // wider read of them would wait for those writes to reach the cache instead of taking them as
  // they are.
  static void write_fields(RestingOrder& to, const RestingOrder& from) noexcept {
    to.id = from.id;
    to.price = from.price;
    to.timestamp = from.timestamp;
    to.quantity = from.quantity;
  }

  template <typename Value>
  [[nodiscard]] BasicIterator<Value> make_begin() const noexcept {
    auto* self = const_cast<PriceLevel*>(this);  // constness is the iterator's Value
    if (inline_head_) return {&self->first_, &self->first_ + 1, nullptr, this};
    if (head_ == nullptr) return {};
    Value* at = head_->orders() + head_index_;
    const std::uint16_t run = head_ == tail_ ? tail_index_ : head_->capacity;
    return {at, head_->orders() + run, head_, this};
  }
  void push_back_slow(const RestingOrder& order, BlockPool& pool);
  void pop_front_blocks(std::size_t count, BlockPool& pool) noexcept;
  void append_block(BlockPool& pool);
  void compact_if_sparse(BlockPool& pool) noexcept;

  RestingOrder first_;               // the inline order, the oldest one while inline_head_
  OrderBlock* head_ = nullptr;       // oldest block; null when the level has none
  OrderBlock* tail_ = nullptr;       // newest block
  std::uint16_t head_index_ = 0;     // first live slot of head_ (0 while inline_head_)
  std::uint16_t tail_index_ = 0;     // first free slot of tail_
  std::uint16_t tail_capacity_ = 0;  // 0 without a block, so that appending checks once
  bool inline_head_ = false;
};
static_assert(std::is_trivially_copyable_v<PriceLevel>);
static_assert(sizeof(PriceLevel) == 56);

}  // namespace orvane
