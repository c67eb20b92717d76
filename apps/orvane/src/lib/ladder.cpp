#include "orvane/ladder.hpp"

#include <algorithm>

#include "orvane/checked.hpp"

namespace orvane {

std::size_t Ladder::order_count() const noexcept {
  std::size_t total = 0;
  for (const LadderLevel& level : levels_)
    total = checked_add(total, level.orders.size());
  return total;
}

LadderLevel& Ladder::find_or_create(Ticks key) {
  // rest() has already tried the best level. A new best price is the next most common case, so
  // try the back before searching.
  if (levels_.empty() || ranks_below(levels_.back().key, key)) {
    return levels_.emplace_back(LadderLevel{key, {}});
  }
  auto position = std::ranges::lower_bound(
      levels_, key, [this](Ticks a, Ticks b) { return ranks_below(a, b); }, &LadderLevel::key);
  if (position->key != key) position = levels_.insert(position, LadderLevel{key, {}});
  return *position;
}

void Ladder::remove_best_levels(std::size_t count) noexcept {
  levels_.erase(levels_.end() - static_cast<std::ptrdiff_t>(count), levels_.end());
}

}  // namespace orvane
