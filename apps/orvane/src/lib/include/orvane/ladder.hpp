#pragma once

#include <cstddef>
#include <ranges>
#include <vector>

#include "orvane/order_pool.hpp"
#include "orvane/price.hpp"
#include "orvane/price_level.hpp"
#include "orvane/resting_order.hpp"
#include "orvane/side.hpp"

namespace orvane {

/// One price level of a ladder with its key.
struct LadderLevel {
  Ticks key = 0;
  PriceLevel orders;
};

/// The resting orders of one side of a book: price levels ordered by key, each level holding at
/// least one order between submissions. For bids the best level has the highest key, for asks
/// the lowest.
///
/// The levels sit in one flat array sorted from the worst price to the best, so the best level
/// is at the back: the matching walk reads the array backwards, emptied levels come off the end,
/// and new levels near the top of the book move only the few levels above them. That suits books
/// whose activity sits near the top; a level inserted deep in a wide book moves every level above
/// it.
class Ladder {
 public:
  /// A ladder for orders of `side`: Buy for bids, Sell for asks.
  explicit Ladder(Side side) noexcept : side_(side) {}

  [[nodiscard]] Side side() const noexcept { return side_; }
  [[nodiscard]] bool empty() const noexcept { return levels_.empty(); }
  [[nodiscard]] std::size_t level_count() const noexcept { return levels_.size(); }

  /// Key of the best level; the ladder must not be empty.
  [[nodiscard]] Ticks best_key() const noexcept { return levels_.back().key; }

  /// True when a level at `key` lies beyond an opposite order's limit `limit`, that is, has a
  /// worse price for this side than the limit and so cannot trade with it.
  [[nodiscard]] bool is_beyond(Ticks key, Ticks limit) const noexcept {
    return ranks_below(key, limit);
  }

  /// The levels from the best price to the worst, with mutable access to their orders.
  [[nodiscard]] auto by_priority() noexcept { return levels_ | std::views::reverse; }
  [[nodiscard]] auto by_priority() const noexcept { return levels_ | std::views::reverse; }

  /// Number of resting orders over all levels (checked sum).
  [[nodiscard]] std::size_t order_count() const noexcept;

  /// Appends `order` to the level at `key`, creating that level if there is none.
  void rest(Ticks key, const RestingOrder& order) {
    // Most orders rest at the best price: that case costs no search and no call.
    LadderLevel& level =
        !levels_.empty() && levels_.back().key == key ? levels_.back() : find_or_create(key);
    level.orders.push_back(order, pool_);
  }

  /// Removes the `count` oldest orders of `level`, a level of this ladder.
  void remove_front(LadderLevel& level, std::size_t count) noexcept {
    level.orders.pop_front(count, pool_);
  }

  /// Removes the `count` best levels, which must be empty.
  void remove_best_levels(std::size_t count) noexcept;

 private:
  LadderLevel& find_or_create(Ticks key);

  // True when `a` is a worse price than `b` for this side.
  [[nodiscard]] bool ranks_below(Ticks a, Ticks b) const noexcept {
    return side_ == Side::Buy ? a < b : a > b;
  }

  std::vector<LadderLevel> levels_;  // worst first, best last
  OrderPool pool_;
  Side side_;
};

}  // namespace orvane
