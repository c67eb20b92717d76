#pragma once

// The engine's tests and benchmarks drive a ladder, a level or a book's storage alone, below
// OrderBook: these forwarders reach what the public headers keep private. Not installed.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/ladder.hpp"
#include "orvane/order_book.hpp"
#include "orvane/price_level.hpp"
#include "orvane/resting_order.hpp"
#include "orvane/side.hpp"

namespace orvane::internal {

struct StorageAccess {
  using BlockPool = detail::BlockPool;

  [[nodiscard]] static Ladder make_ladder(Side side) noexcept { return Ladder(side); }
  /// Rests as a book does: the leaf of a level behind the best leaf looked up first.
  static void rest(Ladder& ladder, Ticks ticks, const RestingOrder& order, BlockPool& pool) {
    ladder.rest(ticks, order, ladder.deep_leaf_for(ticks), pool);
  }
  /// Rests without that lookup: the ladder finds the leaf itself.
  static void rest_unaided(Ladder& ladder, Ticks ticks, const RestingOrder& order,
                           BlockPool& pool) {
    ladder.rest(ticks, order, nullptr, pool);
  }
  /// Removes the `count` best levels with all their orders.
  static void remove_best_levels(Ladder& ladder, std::size_t count, BlockPool& pool) noexcept {
    std::size_t orders = 0;
    std::size_t left = count;
    for (const LadderLevel& level : ladder.levels_best_first()) {
      if (left-- == 0) break;
      orders += level.orders.size();
    }
    ladder.remove_best_levels(count, orders, count, pool);
  }
  [[nodiscard]] static bool is_beyond(const Ladder& ladder, Ticks ticks, Ticks limit) noexcept {
    return ladder.is_beyond(ticks, limit);
  }
  static void move_assign(Ladder& target, Ladder&& source) noexcept { target = std::move(source); }
  [[nodiscard]] static std::string structure_violation(const Ladder& ladder) {
    return ladder.structure_violation();
  }

  [[nodiscard]] static PriceLevel make_level() noexcept { return {}; }
  static void push_back(PriceLevel& level, const RestingOrder& order, BlockPool& pool) {
    level.push_back(order, pool);
  }
  static void pop_front(PriceLevel& level, std::size_t count, BlockPool& pool) noexcept {
    level.pop_front(count, pool);
  }
  [[nodiscard]] static bool relocate(PriceLevel& level, BlockPool& pool) noexcept {
    return level.relocate(pool);
  }

  /// Gives a ladder's or a level's blocks back to `pool`: the heap blocks of a ladder or level
  /// driven alone are the test's to give back, as a book gives back its own.
  static void release(Ladder& ladder, BlockPool& pool) noexcept { ladder.release_storage(pool); }
  static void release(PriceLevel& level, BlockPool& pool) noexcept { level.release_blocks(pool); }

  [[nodiscard]] static const BlockPool& storage(const OrderBook& book) noexcept {
    return book.storage_;
  }

  /// Makes a pool with no block in use serve its blocks from slabs, as a book's does once it
  /// outgrew the heap: blocks of the largest size past the heap's limit, the moves begun
  /// (to slabs), the blocks given back, the moves ended.
  static void move_to_slabs(BlockPool& pool) {
    constexpr std::size_t kLargest = BlockPool::kSizeClasses - 1;
    std::vector<void*> blocks;
    while (pool.bytes_in_use() <= BlockPool::kHeapLimitBytes)
      blocks.push_back(pool.acquire(kLargest));
    pool.begin_moves();
    for (void* block : blocks)
      pool.release(block, kLargest);
    pool.end_moves(true);
  }
};

/// Gives a ladder's or a level's blocks back to the pool when it goes out of scope, as a book
/// gives back its own when it dies. Declared after the pool and the ladder or level it names.
template <typename Holder>
class ReleaseAtEnd {
 public:
  ReleaseAtEnd(Holder& holder, detail::BlockPool& pool) noexcept : holder_(holder), pool_(pool) {}
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;
  ~ReleaseAtEnd() { StorageAccess::release(holder_, pool_); }

 private:
  Holder& holder_;
  detail::BlockPool& pool_;
};

}  // namespace orvane::internal
