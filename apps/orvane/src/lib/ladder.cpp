/*
 * Keeps one side's price levels in a tree whose leaves are linked in rank order, with last_
 * pointing at the best leaf. A new price goes straight into last_ or into the leaf that a descent
 * from root_ finds, and a full leaf is split, which may split inner nodes up to the root. Removal
 * works only from the best end and shrinks the tree again. Nodes come from the pool passed to each
 * call, so a ladder must be given the same pool throughout. height_ counts the inner layers: at
 * zero, root_ and last_ are the same leaf.
 */
#include "orvane/ladder.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace orvane {

// A level that changes size stops the build here, since the number of levels that fit in a leaf
// block depends on it.
static_assert(sizeof(LadderLevel) == 64);

// Only the pointers and totals change hands and the nodes stay where they are in the pool. The
// source is left empty but keeps its side and rank mask, so it can be filled again.
Ladder::Ladder(Ladder&& other) noexcept
    : root_(std::exchange(other.root_, nullptr)),
      height_(std::exchange(other.height_, 0)),
      last_(std::exchange(other.last_, nullptr)),
      level_count_(std::exchange(other.level_count_, 0)),
      order_count_(std::exchange(other.order_count_, 0)),
      side_(other.side_),
      rank_mask_(other.rank_mask_) {}

Ladder& Ladder::operator=(Ladder&& other) noexcept {
  if (this != &other) {
    root_ = std::exchange(other.root_, nullptr);
    height_ = std::exchange(other.height_, 0);
    last_ = std::exchange(other.last_, nullptr);
    level_count_ = std::exchange(other.level_count_, 0);
    order_count_ = std::exchange(other.order_count_, 0);
    side_ = other.side_;
    rank_mask_ = other.rank_mask_;
  }
  return *this;
}

// Binary search for the first level whose rank is not below key. With ranks 3, 5 and 9, key 5
// gives 1, key 6 gives 2 and key 10 gives 3, which equals count, so callers must check the bound
// before reading that level.
std::uint32_t Ladder::position_in(const Leaf& leaf, Rank key) const noexcept {
  const LadderLevel* first = leaf.levels;
  const LadderLevel* found = std::partition_point(
      first, first + leaf.count, [&](const LadderLevel& level) { return rank(level.ticks) < key; });
  return static_cast<std::uint32_t>(found - first);
}

void Ladder::rest_elsewhere(Ticks ticks, const RestingOrder& order, BlockPool& pool) {
  static_assert(sizeof(Leaf) == BlockPool::block_bytes(kNodeSizeClass));
  static_assert(sizeof(Inner) == BlockPool::block_bytes(kNodeSizeClass));
  if (root_ == nullptr) {
    // The first leaf is both root and best leaf. It stays allocated when its levels run out, so
    // this happens once per tree.
    last_ = ::new (pool.acquire(kNodeSizeClass)) Leaf{nullptr, nullptr, 0, {}};
    root_ = last_;
  }
  const Rank key = rank(ticks);
  // The best leaf takes every rank from its first level up, so near the top there is no descent.
  Leaf* leaf = last_;
  // The count test comes first because a lone leaf can be empty, and then levels[0] holds no
  // level.
  if (last_->count > 0 && key < rank(last_->levels[0].ticks)) {
    void* node = root_;
    for (std::size_t h = height_; h > 0; --h) {
      const Inner& inner = *static_cast<Inner*>(node);
      // A node with count children has count - 1 keys, each the lowest rank of the child to its
      // right. With keys 10 and 20, rank 20 must go to child 2, hence upper_bound and not
      // lower_bound.
      const Rank* keys_end = inner.keys + inner.count - 1;
      node = inner.children[std::upper_bound(inner.keys, keys_end, key) - inner.keys];
    }
    leaf = static_cast<Leaf*>(node);
  }
  const std::uint32_t position = position_in(*leaf, key);
  if (position < leaf->count && leaf->levels[position].ticks == ticks) {
    leaf->levels[position].orders.push_back(order, pool);
    return;
  }
  if (leaf->count == kLeafCapacity) {
    // The descent above kept no path, so the split starts again from the root and records one.
    insert_splitting(ticks, order, pool);
    return;
  }
  LadderLevel* slot = leaf->levels + position;
  // Levels are moved as raw bytes, without constructors. The old bytes in slot then duplicate the
  // level after it, so the new level is constructed there and not assigned.
  std::memmove(static_cast<void*>(slot + 1), slot, (leaf->count - position) * sizeof(LadderLevel));
  ++leaf->count;
  ++level_count_;
  ::new (slot) LadderLevel{ticks, PriceLevel(order)};
}

void Ladder::insert_splitting(Ticks ticks, const RestingOrder& order, BlockPool& pool) {
  const Rank key = rank(ticks);
  // Holds the inner node and the child chosen at each depth, root first, so that the parents can
  // be updated without parent pointers.
  PathStep path[kMaxHeight];  // NOLINT(modernize-avoid-c-arrays): the tree's own scratch
  void* node = root_;
  for (std::size_t depth = 0; depth < height_; ++depth) {
    auto* inner = static_cast<Inner*>(node);
    const Rank* keys = inner->keys;
    const auto child =
        static_cast<std::uint32_t>(std::upper_bound(keys, keys + inner->count - 1, key) - keys);
    path[depth] = PathStep{inner, child};
    node = inner->children[child];
  }
  Leaf* left = static_cast<Leaf*>(node);
  const std::uint32_t position = position_in(*left, key);

  // Split where the new level lands at either end, so that a book built from one end fills its
  // leaves; in half otherwise.
  std::uint32_t split = kLeafCapacity / 2;
  // If the capacity were 4, position 4 would leave the right leaf empty for the new level,
  // position 0 would move all four levels right and leave the left one empty, and position 1 would
  // split two and two.
  if (position == kLeafCapacity) split = kLeafCapacity;
  if (position == 0) split = 0;
  Leaf* right = ::new (pool.acquire(kNodeSizeClass)) Leaf{left, left->next, 0, {}};
  right->count = kLeafCapacity - split;
  std::memcpy(static_cast<void*>(right->levels), left->levels + split,
              right->count * sizeof(LadderLevel));
  left->count = split;
  if (left->next != nullptr) left->next->prev = right;
  left->next = right;
  // last_ must follow the split, or best-end removals would start from the wrong leaf.
  if (last_ == left) last_ = right;

  Leaf* target = right;
  // Wraps when position is below split, but the branch below then replaces it.
  std::uint32_t at = position - split;
  // The test for zero is needed because an unsigned position is never below 0, and the new level
  // would otherwise join the right leaf ahead of its separator.
  if (split == 0 || position < split) {
    target = left;
    at = position;
  }
  LadderLevel* slot = target->levels + at;
  std::memmove(static_cast<void*>(slot + 1), slot, (target->count - at) * sizeof(LadderLevel));
  ++target->count;
  ++level_count_;
  ::new (slot) LadderLevel{ticks, PriceLevel(order)};
  // The key is read only after the insertion, because the new level may itself be the first one in
  // the right leaf.
  insert_into_parents(path, height_, rank(right->levels[0].ticks), right, pool);
}

// Adds `right`, split off the node at path[depth - 1]'s chosen child, with `key` its lowest
// rank, splitting full inner nodes upwards and growing a new root when the old one splits.
void Ladder::insert_into_parents(PathStep* path, std::size_t depth, Rank key, void* right,
                                 BlockPool& pool) {
  while (depth > 0) {
    const PathStep step = path[--depth];
    Inner& inner = *step.node;
    const std::uint32_t at = step.child;  // key goes to keys[at], right to children[at + 1]
    if (inner.count < kInnerChildren) {
      // Keys and children after the chosen child shift by one. Both moves use the old count, so it
      // is raised last.
      std::memmove(inner.keys + at + 1, inner.keys + at, (inner.count - 1 - at) * sizeof(Rank));
      std::memmove(static_cast<void*>(inner.children + at + 2),
                   static_cast<const void*>(inner.children + at + 1),
                   (inner.count - 1 - at) * sizeof(void*));
      inner.keys[at] = key;
      inner.children[at + 1] = right;
      ++inner.count;
      return;
    }
    // Full: lay out all keys and children with the new ones, then deal them to two nodes.
    Rank keys[kInnerChildren];           // NOLINT(modernize-avoid-c-arrays): node-shaped scratch
    void* children[kInnerChildren + 1];  // NOLINT(modernize-avoid-c-arrays)
    std::copy_n(inner.keys, at, keys);
    keys[at] = key;
    std::copy(inner.keys + at, inner.keys + kInnerChildren - 1, keys + at + 1);
    std::copy_n(inner.children, at + 1, children);
    children[at + 1] = right;
    std::copy(inner.children + at + 1, inner.children + kInnerChildren, children + at + 2);

    const std::uint32_t total = kInnerChildren + 1;
    // If a node held 4 children, a middle insertion would deal the 5 as 2 and 3, while one at the
    // far end would leave 4 and 1, keeping nodes full when ranks arrive in rising order.
    const std::uint32_t left_count = at + 1 == kInnerChildren ? kInnerChildren : total / 2;
    auto* sibling = ::new (pool.acquire(kNodeSizeClass)) Inner{};
    inner.count = left_count;
    std::copy_n(keys, left_count - 1, inner.keys);
    std::copy_n(children, left_count, inner.children);
    sibling->count = total - left_count;
    std::copy_n(keys + left_count, sibling->count - 1, sibling->keys);
    std::copy_n(children + left_count, sibling->count, sibling->children);
    // The key between the two halves moves up and is kept in neither node, since it only separates
    // them.
    key = keys[left_count - 1];
    right = sibling;
  }
  // Reached only when the split went past the top. From height 0, the two leaves become the
  // children of the first inner node.
  auto* root = ::new (pool.acquire(kNodeSizeClass)) Inner{};
  root->count = 2;
  root->keys[0] = key;
  root->children[0] = root_;
  root->children[1] = right;
  root_ = root;
  ++height_;
}

// Drops levels by lowering leaf counts, without releasing order blocks, so the levels must already
// be empty of orders. count must not exceed level_count_, or the total wraps.
void Ladder::remove_best_leaves(std::size_t count, BlockPool& pool) noexcept {
  level_count_ -= count;
  while (count > 0) {
    const std::uint32_t here =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, last_->count));
    last_->count -= here;
    count -= here;
    // At height 0 the empty leaf is kept, so last_ stays valid for the next order.
    if (last_->count == 0 && height_ > 0) remove_last_leaf(pool);
  }
}

// Drops the empty best leaf and the inner nodes it leaves childless, then shortens the tree
// while its root has a single child.
void Ladder::remove_last_leaf(BlockPool& pool) noexcept {
  Inner* spine[kMaxHeight];  // NOLINT(modernize-avoid-c-arrays): the tree's own scratch
  void* node = root_;
  for (std::size_t depth = 0; depth < height_; ++depth) {
    spine[depth] = static_cast<Inner*>(node);
    node = spine[depth]->children[spine[depth]->count - 1];
  }
  Leaf* emptied = last_;
  // prev is not null here: above height 0 the root has at least two children, so another leaf
  // comes before this one.
  last_ = emptied->prev;
  last_->next = nullptr;
  pool.release(emptied);
  for (std::size_t depth = height_; depth > 0; --depth) {
    Inner* parent = spine[depth - 1];
    // A parent that still has children ends the climb, as nothing above it changes.
    if (--parent->count > 0) break;
    pool.release(parent);
  }
  while (height_ > 0 && static_cast<Inner*>(root_)->count == 1) {
    auto* old_root = static_cast<Inner*>(root_);
    root_ = old_root->children[0];
    pool.release(old_root);
    --height_;
  }
}

}  // namespace orvane
