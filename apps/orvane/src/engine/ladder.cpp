#include "orvane/ladder.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace orvane {

using detail::BlockPool;

static_assert(sizeof(LadderLevel) == 64);

Ladder::Ladder(Ladder&& other) noexcept
    : root_(std::exchange(other.root_, nullptr)),
      last_(std::exchange(other.last_, nullptr)),
      level_count_(std::exchange(other.level_count_, 0)),
      order_count_(std::exchange(other.order_count_, 0)),
      best_ticks_(other.best_ticks_),
      height_(std::exchange(other.height_, std::uint8_t{0})),
      sell_(other.sell_) {}

Ladder& Ladder::operator=(Ladder&& other) noexcept {
  if (this != &other) {
    root_ = std::exchange(other.root_, nullptr);
    last_ = std::exchange(other.last_, nullptr);
    level_count_ = std::exchange(other.level_count_, 0);
    order_count_ = std::exchange(other.order_count_, 0);
    best_ticks_ = other.best_ticks_;
    height_ = std::exchange(other.height_, std::uint8_t{0});
    sell_ = other.sell_;
  }
  return *this;
}

// The position in `leaf` of its first level ranking at or above `key`. The ranks are distinct
// integers in rising order, so the level at i ranks from the first level's rank + i to the last
// level's rank - (last - i): the two ends alone bracket the position, and pin it where the levels
// beside it lie a tick apart (a side quoted tick by tick near its best price). Two probes from the
// bracket's low end then find a level just behind such a run (a side rebuilt from the best price
// outward, each level behind the one before), and a halving search takes what is left. Inlined
// into its two callers: a call of its own costs more than the search on a side quoted tick by
// tick.
[[gnu::always_inline]] inline std::uint32_t Ladder::position_in(const Leaf& leaf,
                                                                Rank key) const noexcept {
  const LadderLevel* first = leaf.levels();
  const auto rank_at = [&](std::uint32_t at) { return rank(first[at].ticks); };
  if (leaf.count == 0 || key <= rank_at(0)) return 0;
  const std::uint32_t last = leaf.count - 1;
  const Rank high = rank_at(last);
  if (key > high) return leaf.count;
  // rank_at(0) < key <= high, so the position lies in [from, to].
  const Rank below_high = high - key;
  const Rank above_low = key - rank_at(0);
  std::uint32_t from = below_high < last ? last - static_cast<std::uint32_t>(below_high) : 1;
  const std::uint32_t to = above_low < last ? static_cast<std::uint32_t>(above_low) : last;
  for (std::uint32_t probe = 0; probe < 2 && from < to; ++probe, ++from) {
    if (rank_at(from) >= key) return from;
  }
  const LadderLevel* found = std::partition_point(
      first + from, first + to, [&](const LadderLevel& level) { return rank(level.ticks) < key; });
  return static_cast<std::uint32_t>(found - first);
}

// The child of `inner` whose range holds `key`, found by counting its keys at or below `key`
// instead of searching: one key of every run of eight first, then the keys of the run that count
// ends in. No branch depends on a key, so descents that land at random mispredict nothing, and
// the first count reads places fixed in advance, so that its misses overlap. A node starts zeroed
// and moves whole, so every key slot holds a value; the slots past its keys are masked out.
std::uint32_t Ladder::child_for(const Inner& inner, Rank key) noexcept {
  const std::uint32_t keys = inner.count - 1;
  constexpr std::uint32_t kLastSlot = kInnerChildren - 2;
  const auto counts = [&](std::uint32_t at) {
    return static_cast<std::uint32_t>((at < keys) & (inner.keys[std::min(at, kLastSlot)] <= key));
  };
  std::uint32_t runs = 0;  // runs of eight keys all at or below `key`
  for (std::uint32_t at = 7; at <= kLastSlot; at += 8)
    runs += counts(at);
  const std::uint32_t first = runs * 8;
  std::uint32_t below = first;
  for (std::uint32_t at = first; at < first + 8; ++at)
    below += counts(at);
  return below;
}

// Asks for every line of `node`, a full-size node, at once and to be written, unless `recent`
// holds its tag, and makes it hold it: the misses overlap, where a search through the node and a
// shift of its entries would wait for one line after another. True when it asked: the node is not
// the one `recent` last named.
bool Ladder::prefetch_if_new(const void* node, std::uint16_t& recent) noexcept {
  const std::uint16_t tag = node_tag(node);
  if (tag == recent) return false;
  for (std::size_t at = 0; at < BlockPool::block_bytes(kNodeSizeClass); at += kCacheLineBytes)
    __builtin_prefetch(static_cast<const std::byte*>(node) + at, 1);
  recent = tag;
  return true;
}

// The leaf whose range holds `key`, its lines asked for.
Ladder::Leaf* Ladder::descend(Rank key) noexcept {
  void* node = root_;
  for (std::size_t h = height_; h > 0; --h) {
    const Inner& inner = *static_cast<Inner*>(node);
    // The nodes above the leaves are too many to stay cached in a deep book: one that the last
    // descent did not cross has all its lines asked for at once, as its leaf has below, and is
    // searched without branches, as descents that cross a new one each time land at random.
    if (h == 1 && prefetch_if_new(&inner, recent_parent_)) {
      node = inner.children[child_for(inner, key)];
    } else {
      const Rank* keys_end = inner.keys + (inner.count - 1);
      node = inner.children[std::upper_bound(inner.keys, keys_end, key) - inner.keys];
    }
  }
  Leaf* leaf = static_cast<Leaf*>(node);
  // A leaf that the last descent did not reach is rarely cached in a deep book, and the shift
  // after the search reads most of its lines anyway. (Below a tree a leaf is full-size; a root leaf
  // may be small, and is then asked for past its end: those lines are never read.)
  prefetch_if_new(leaf, recent_leaf_);
  return leaf;
}

// A full-size leaf's finger slot: the first line's bytes past its header.
Ladder::Leaf* Ladder::finger_of(const Leaf& leaf) noexcept {
  Leaf* finger = nullptr;
  std::memcpy(static_cast<void*>(&finger), reinterpret_cast<const std::byte*>(&leaf) + sizeof(Leaf),
              sizeof(Leaf*));
  return finger;
}

void Ladder::set_finger_of(Leaf& leaf, Leaf* finger) noexcept {
  std::memcpy(reinterpret_cast<std::byte*>(&leaf) + sizeof(Leaf), static_cast<const void*>(&finger),
              sizeof(Leaf*));
}

// The leaf whose range holds `key`, a rank behind the first level of the best leaf: one of the
// kLeavesBeforeBest leaves before the best one when it lies there (they are near the best price,
// so most likely cached), else the finger or the leaf before it, else a descent. A side quoted
// near its best price rests most of its levels in those first leaves, and a side rebuilt from the
// best price outward, far behind them, rests each level just behind the one before: in the
// finger's leaf, or in the one before it once that is full. A descent would search two or more
// inner nodes for each of them. Levels resting at random rarely reach one leaf twice running, so
// they keep no finger and read no leaf for it.
Ladder::Leaf* Ladder::leaf_behind_best(Rank key) noexcept {
  Leaf* leaf = last_->prev;
  for (std::uint32_t step = 0; step < kLeavesBeforeBest && leaf != nullptr; ++step) {
    if (key >= rank(leaf->levels()[0].ticks)) return leaf;
    leaf = leaf->prev;
  }
  if (height_ == 0) return descend(key);
  // The finger is never the best leaf, so it has a next one, whose first level bounds its range.
  Leaf* const near = finger();
  assert(near != last_);
  if (near != nullptr && key < rank(near->next->levels()[0].ticks)) {
    if (key >= rank(near->levels()[0].ticks)) return near;
    Leaf* before = near->prev;
    if (before != nullptr && key >= rank(before->levels()[0].ticks)) {
      set_finger(before);
      return before;
    }
  }
  const std::uint16_t reached_before = recent_leaf_;
  Leaf* found = descend(key);
  // Written only when it changes: levels resting at random keep it null, their best leaf's line
  // unwritten.
  Leaf* const kept = node_tag(found) == reached_before ? found : nullptr;
  if (kept != near) set_finger(kept);
  return found;
}

void Ladder::rest_elsewhere(Ticks ticks, const RestingOrder& order, Leaf* deep_leaf,
                            BlockPool& pool) {
  if (root_ == nullptr) {
    last_ = new_leaf(kSmallLeafRoom[0], acquire_leaf(kSmallLeafRoom[0], pool));
    root_ = last_;
  }
  const Rank key = rank(ticks);
  Leaf* leaf = deep_leaf;
  if (leaf == nullptr) {
    // The best leaf takes every rank from its first level up, so near the top there is no
    // descent. Behind it, a ladder of one leaf still asks for all of its lines, as a descent does:
    // a book of a few levels not used for a while has them come at once for the search and the
    // shift (a small leaf is asked for past its end, never read). A tree tries the leaves just
    // before the best one first.
    leaf = last_;
    if (last_->count > 0 && key < rank(last_->levels()[0].ticks)) leaf = leaf_behind_best(key);
  }
  const std::uint32_t position = position_in(*leaf, key);
  // The leaf handed in or found is the one whose range holds the key: from its first level's
  // rank (the first leaf from the lowest) to below the next leaf's first.
  assert(leaf->prev == nullptr || key >= rank(leaf->levels()[0].ticks));
  assert(leaf->next == nullptr || key < rank(leaf->next->levels()[0].ticks));
  assert(position <= leaf->count && leaf->count <= leaf->capacity);
  if (position < leaf->count && leaf->levels()[position].ticks == ticks) {
    leaf->levels()[position].orders.push_back(order, pool);
    return;
  }
  if (leaf->count == leaf->capacity) {
    if (leaf->capacity == kLeafCapacity) {
      insert_splitting(ticks, order, pool);
      return;
    }
    grow_root_leaf(pool);
    leaf = last_;
  }
  LadderLevel* slot = leaf->levels() + position;
  std::memmove(static_cast<void*>(slot + 1), slot, (leaf->count - position) * sizeof(LadderLevel));
  ++leaf->count;
  ++level_count_;
  ::new (slot) LadderLevel(ticks, order);
}

std::uint16_t Ladder::leaf_class(std::uint16_t capacity) noexcept {
  static_assert(sizeof(Leaf) == 24);
  static_assert(sizeof(Leaf) + sizeof(Leaf*) <= Leaf::levels_at(kLeafCapacity));  // the finger
  static_assert(Leaf::levels_at(kLeafCapacity) + kLeafCapacity * sizeof(LadderLevel) ==
                BlockPool::block_bytes(kNodeSizeClass));
  static_assert(sizeof(Inner) == BlockPool::block_bytes(kNodeSizeClass));
  if (capacity == kLeafCapacity) return kNodeSizeClass;
  std::uint16_t size_class = 0;
  while (BlockPool::block_bytes(size_class) < Leaf::bytes_for(capacity))
    ++size_class;
  return size_class;
}

// A block for a leaf with room for `capacity` levels: on the heap exactly its bytes.
void* Ladder::acquire_leaf(std::uint16_t capacity, BlockPool& pool) {
  return pool.acquire(leaf_class(capacity), Leaf::bytes_for(capacity));
}

void* Ladder::try_acquire_leaf(std::uint16_t capacity, BlockPool& pool) noexcept {
  return pool.try_acquire(leaf_class(capacity), Leaf::bytes_for(capacity));
}

Ladder::Leaf* Ladder::new_leaf(std::uint16_t capacity, void* block) noexcept {
  Leaf* leaf = ::new (block) Leaf{nullptr, nullptr, 0, capacity, leaf_class(capacity)};
  if (capacity == kLeafCapacity) set_finger_of(*leaf, nullptr);
  return leaf;
}

// The smallest room a root leaf takes for `levels` levels: a small leaf's, else a full-size one.
std::uint16_t Ladder::room_for(std::uint32_t levels) noexcept {
  for (const std::uint16_t room : kSmallLeafRoom) {
    if (room >= levels) return room;
  }
  return kLeafCapacity;
}

// Moves the root leaf, full and smaller than a full-size leaf, to the next room up. Only the root
// can be small: a tree of more than one leaf grew from a full-size one.
void Ladder::grow_root_leaf(BlockPool& pool) {
  const std::uint16_t capacity = room_for(last_->capacity + 1U);
  move_root_leaf(acquire_leaf(capacity, pool), capacity, pool);
}

// Moves the root leaf, holding a quarter of its room or less, to the smallest room for twice its
// levels (so that it does not grow again at once). Short of memory it stays.
void Ladder::shrink_root_leaf(BlockPool& pool) noexcept {
  const std::uint16_t capacity = room_for(2 * last_->count);
  if (void* block = try_acquire_leaf(capacity, pool); block != nullptr)
    move_root_leaf(block, capacity, pool);
}

// Gives back the root leaf, emptied: a side that holds nothing holds no storage.
void Ladder::release_root_leaf(BlockPool& pool) noexcept {
  release_leaf(last_, pool);
  root_ = last_ = nullptr;
}

void Ladder::release_leaf(Leaf* leaf, BlockPool& pool) noexcept {
  pool.release(leaf, leaf->size_class, leaf->used_bytes());
}

// Moves the root leaf's levels to `block`, with room for `capacity` levels, and gives its old
// block back.
void Ladder::move_root_leaf(void* block, std::uint16_t capacity, BlockPool& pool) noexcept {
  Leaf* moved = new_leaf(capacity, block);
  moved->count = last_->count;
  std::memcpy(static_cast<void*>(moved->levels()), last_->levels(),
              last_->count * sizeof(LadderLevel));
  release_leaf(last_, pool);
  root_ = last_ = moved;
}

namespace {

// Takes `count` blocks of `size_class` into `nodes`, all or none: when one cannot be had, gives
// back those taken and passes the failure on.
void acquire_all(BlockPool& pool, std::size_t size_class, void** nodes, std::size_t count) {
  std::size_t taken = 0;
  try {
    for (; taken < count; ++taken)
      nodes[taken] = pool.acquire(size_class);
  } catch (...) {
    while (taken > 0)
      pool.release(nodes[--taken], size_class);
    throw;
  }
}

}  // namespace

void Ladder::insert_splitting(Ticks ticks, const RestingOrder& order, BlockPool& pool) {
  const Rank key = rank(ticks);
  PathStep path[kMaxHeight];  // NOLINT(modernize-avoid-c-arrays): the tree's own scratch
  void* node = root_;
  bool first_edge = true;
  bool last_edge = true;
  for (std::size_t depth = 0; depth < height_; ++depth) {
    auto* inner = static_cast<Inner*>(node);
    const Rank* keys = inner->keys;
    const auto child =
        static_cast<std::uint32_t>(std::upper_bound(keys, keys + (inner->count - 1), key) - keys);
    path[depth] = PathStep{inner, child, first_edge, last_edge};
    first_edge = first_edge && child == 0;
    last_edge = last_edge && child + 1 == inner->count;
    node = inner->children[child];
  }
  Leaf* left = static_cast<Leaf*>(node);
  const std::uint32_t position = position_in(*left, key);
  if (pass_to_next(path, *left, position, ticks, order)) return;

  // Every node the split may need, before anything changes: the new leaf, a sibling for each
  // full inner node above it, and a new root when every one of them is full.
  std::size_t full_above = 0;
  while (full_above < height_ && path[height_ - 1 - full_above].node->count == kInnerChildren)
    ++full_above;
  void* spare[kMaxHeight + 2] = {};  // NOLINT(modernize-avoid-c-arrays): the tree's own scratch
  acquire_all(pool, kNodeSizeClass, spare, 1 + full_above + (full_above == height_ ? 1 : 0));

  // Two leaves of 16 levels with the new one; at the tree's outer ends the full leaf stays whole
  // and the new level starts the new end leaf, so that a book built from one end fills leaves.
  std::uint32_t split = position < kLeafHalf ? kLeafHalf - 1 : kLeafHalf;
  if (position == kLeafCapacity && left->next == nullptr) split = kLeafCapacity;
  if (position == 0 && left->prev == nullptr) split = 0;
  Leaf* right = new_leaf(kLeafCapacity, spare[0]);
  right->prev = left;
  right->next = left->next;
  right->count = kLeafCapacity - split;
  std::memcpy(static_cast<void*>(right->levels()), left->levels() + split,
              right->count * sizeof(LadderLevel));
  recent_spill_ = node_tag(right);
  left->count = split;
  if (left->next != nullptr) left->next->prev = right;
  left->next = right;
  if (last_ == left) {  // the new best leaf takes the finger
    Leaf* carried = finger();
    set_finger(nullptr);
    last_ = right;
    set_finger(carried);
  }

  Leaf* target = right;
  std::uint32_t at = position - split;
  if (position < split || (position == split && split < kLeafHalf)) {
    target = left;
    at = position;
  }
  LadderLevel* slot = target->levels() + at;
  std::memmove(static_cast<void*>(slot + 1), slot, (target->count - at) * sizeof(LadderLevel));
  ++target->count;
  ++level_count_;
  ::new (slot) LadderLevel(ticks, order);
  insert_into_parents(path, height_, rank(right->levels()[0].ticks), right, spare + 1);
}

// Makes room in the full leaf `left`, reached by `path`, by passing its last levels to the next
// leaf, and places the new level at `position` of `left` or where it falls in the next leaf;
// false, changing nothing, unless the next leaf has room and is the one that last took levels
// from a full leaf. Up to half a leaf moves, so that `left` keeps at least kLeafHalf levels.
// A side rebuilt from the best price outward inserts each level just behind the one before:
// its full leaf splits, then keeps passing levels on to the leaf split off it until that is
// full, so the leaves behind it fill instead of each split leaving two half-empty ones. Levels
// arriving anywhere else rarely find the next leaf to be that one, and split as before (a pass
// to a leaf not in cache would cost them more than the split).
bool Ladder::pass_to_next(const PathStep* path, Leaf& left, std::uint32_t position, Ticks ticks,
                          const RestingOrder& order) noexcept {
  Leaf* next = left.next;
  if (next == nullptr || next->count == kLeafCapacity || node_tag(next) != recent_spill_)
    return false;
  const std::uint32_t room = kLeafCapacity - next->count;
  const std::uint32_t most = std::min(room, kLeafCapacity - kLeafHalf);
  // The new level goes to the next leaf when it falls among the levels that move; that keeps
  // room for it.
  const bool to_next = position > kLeafCapacity - most;
  const std::uint32_t moved = to_next && most == room ? most - 1 : most;
  const std::uint32_t kept = kLeafCapacity - moved;
  LadderLevel* front = next->levels();
  std::memmove(static_cast<void*>(front + moved), front, next->count * sizeof(LadderLevel));
  std::memcpy(static_cast<void*>(front), left.levels() + kept, moved * sizeof(LadderLevel));
  next->count += moved;
  left.count = kept;
  Leaf& target = to_next ? *next : left;
  LadderLevel* slot = target.levels() + (to_next ? position - kept : position);
  std::memmove(
      static_cast<void*>(slot + 1), slot,
      static_cast<std::size_t>(target.levels() + target.count - slot) * sizeof(LadderLevel));
  ++target.count;
  ++level_count_;
  ::new (slot) LadderLevel(ticks, order);
  // The next leaf's lowest rank sits in the lowest node above both leaves.
  for (std::size_t depth = height_; depth-- > 0;) {
    const PathStep& step = path[depth];
    if (step.child + 1 < step.node->count) {
      step.node->keys[step.child] = rank(next->levels()[0].ticks);
      break;
    }
  }
  return true;
}

// Adds `right`, split off the node at path[depth - 1]'s chosen child, with `key` its lowest
// rank, splitting full inner nodes upwards and growing a new root when the old one splits. The
// nodes it needs come from `spare`, in that order.
void Ladder::insert_into_parents(const PathStep* path, std::size_t depth, Rank key, void* right,
                                 void* const* spare) noexcept {
  while (depth > 0) {
    const PathStep step = path[--depth];
    Inner& inner = *step.node;
    const std::uint32_t at = step.child;  // key goes to keys[at], right to children[at + 1]
    if (inner.count < kInnerChildren) {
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
    std::copy(inner.keys + at, inner.keys + (kInnerChildren - 1), keys + at + 1);
    std::copy_n(inner.children, at + 1, children);
    children[at + 1] = right;
    std::copy(inner.children + at + 1, inner.children + kInnerChildren, children + at + 2);

    // In half, except on an outer spine where the new child is the outermost: there the full
    // part stays whole, as leaves do at the ends.
    const std::uint32_t total = kInnerChildren + 1;
    std::uint32_t left_count = kInnerHalf;
    if (at + 1 == kInnerChildren && step.last_edge) left_count = kInnerChildren;
    if (at == 0 && step.first_edge) left_count = 1;
    auto* sibling = ::new (*spare++) Inner{};
    inner.count = left_count;
    std::copy_n(keys, left_count - 1, inner.keys);
    std::copy_n(children, left_count, inner.children);
    sibling->count = total - left_count;
    std::copy_n(keys + left_count, sibling->count - 1, sibling->keys);
    std::copy_n(children + left_count, sibling->count, sibling->children);
    key = keys[left_count - 1];
    right = sibling;
  }
  auto* root = ::new (*spare) Inner{};
  root->count = 2;
  root->keys[0] = key;
  root->children[0] = root_;
  root->children[1] = right;
  root_ = root;
  ++height_;
}

// Gives back the order blocks of the `count` best levels, whose orders are all taken.
void Ladder::release_best_blocks(std::size_t count, BlockPool& pool) noexcept {
  for (LadderLevel& level : levels_best_first()) {
    level.orders.release_blocks(pool);
    if (--count == 0) return;
  }
}

void Ladder::remove_best_leaves(std::size_t count, BlockPool& pool) noexcept {
  level_count_ -= count;
  while (count > 0) {
    const std::uint32_t here =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, last_->count));
    last_->count -= here;
    count -= here;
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
  last_ = emptied->prev;
  last_->next = nullptr;  // it holds no finger: no leaf but the best did
  release_leaf(emptied, pool);
  std::size_t depth = height_;
  for (; depth > 1; --depth) {
    Inner* parent = spine[depth - 1];
    if (--parent->count > 0) break;
    pool.release(parent, kNodeSizeClass);
  }
  // The root had two children or more (the tree is shortened below whenever it has one left),
  // so it keeps one.
  if (depth == 1) --spine[0]->count;
  while (height_ > 0 && static_cast<Inner*>(root_)->count == 1) {
    auto* old_root = static_cast<Inner*>(root_);
    root_ = old_root->children[0];
    pool.release(old_root, kNodeSizeClass);
    --height_;
  }
}

bool Ladder::relocate(BlockPool& pool) noexcept {
  if (root_ == nullptr) return true;
  if (height_ > 0) set_finger(nullptr);  // its leaf may move
  if (pool.is_moving(root_)) {
    void* moved = move_node(root_, height_, pool);
    if (moved == nullptr) return false;
    root_ = moved;
  }
  return relocate_below(root_, height_, pool);
}

// Moves the node at `height` (0 for a leaf) to a fresh block, fixing the leaf chain and the best
// leaf; the caller fixes the pointer of the parent or the root. Null when the pool has no block.
void* Ladder::move_node(void* node, std::size_t height, BlockPool& pool) noexcept {
  if (height > 0) {
    void* bytes = pool.try_acquire(kNodeSizeClass);
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, node, sizeof(Inner));
    pool.release(node, kNodeSizeClass);
    return bytes;
  }
  const auto* leaf = static_cast<const Leaf*>(node);
  void* bytes = try_acquire_leaf(leaf->capacity, pool);
  if (bytes == nullptr) return nullptr;
  std::memcpy(bytes, leaf, Leaf::levels_at(leaf->capacity) + leaf->count * sizeof(LadderLevel));
  auto* moved = static_cast<Leaf*>(bytes);
  if (moved->prev != nullptr) moved->prev->next = moved;
  if (moved->next != nullptr) moved->next->prev = moved;
  if (last_ == leaf) last_ = moved;
  release_leaf(static_cast<Leaf*>(node), pool);
  return moved;
}

bool Ladder::relocate_below(void* node, std::size_t height, BlockPool& pool) noexcept {
  if (height == 0) {
    Leaf& leaf = *static_cast<Leaf*>(node);
    for (std::uint32_t i = 0; i < leaf.count; ++i) {
      if (!leaf.levels()[i].orders.relocate(pool)) return false;
    }
    return true;
  }
  Inner& inner = *static_cast<Inner*>(node);
  for (std::uint32_t i = 0; i < inner.count; ++i) {
    if (pool.is_moving(inner.children[i])) {
      void* moved = move_node(inner.children[i], height - 1, pool);
      if (moved == nullptr) return false;
      inner.children[i] = moved;
    }
    if (!relocate_below(inner.children[i], height - 1, pool)) return false;
  }
  return true;
}

void Ladder::release_storage(BlockPool& pool) noexcept {
  if (root_ != nullptr) release_below(root_, height_, pool);
  root_ = nullptr;
  last_ = nullptr;
  height_ = 0;
  level_count_ = 0;
  order_count_ = 0;
}

void Ladder::release_below(void* node, std::size_t height, BlockPool& pool) noexcept {
  if (height == 0) {
    Leaf& leaf = *static_cast<Leaf*>(node);
    for (std::uint32_t i = 0; i < leaf.count; ++i)
      leaf.levels()[i].orders.release_blocks(pool);
    release_leaf(&leaf, pool);
    return;
  }
  Inner& inner = *static_cast<Inner*>(node);
  for (std::uint32_t i = 0; i < inner.count; ++i)
    release_below(inner.children[i], height - 1, pool);
  pool.release(&inner, kNodeSizeClass);
}

struct Ladder::CheckState {
  std::string why;
  const Leaf* previous_leaf = nullptr;  // the leaf met before, in key order
  std::size_t levels = 0;
  std::size_t orders = 0;
  bool have_rank = false;
  Rank last_rank = 0;
  Rank low = 0;  // bounds the parent sets on the ranks under the node at hand
  Rank high = 0;
  bool has_low = false;
  bool has_high = false;
  const Leaf* finger = nullptr;  // the best leaf's, in a tree
  bool finger_met = false;
};

std::string Ladder::structure_violation() const {
  if (root_ == nullptr) {
    if (level_count_ != 0 || order_count_ != 0 || last_ != nullptr) return "no root, yet levels";
    return {};
  }
  if (height_ > kMaxHeight) return "taller than the tree can be";
  if (height_ > 0 && static_cast<const Inner*>(root_)->count < 2) return "root of one child; ";
  CheckState state;
  if (height_ > 0) state.finger = finger();
  check_node(root_, height_, true, true, state);
  if (state.finger != nullptr && (!state.finger_met || state.finger == last_))
    state.why += "the finger is no leaf of the tree behind the best one; ";
  if (state.previous_leaf != last_) state.why += "the best leaf is not the last leaf; ";
  if (last_->next != nullptr) state.why += "the best leaf has a next leaf; ";
  if (level_count_ != 0 && best_ticks_ != last_->levels()[last_->count - 1].ticks)
    state.why += "the best price kept differs from the best level's; ";
  if (state.levels != level_count_) state.why += "level count differs from the levels held; ";
  if (state.orders != order_count_) state.why += "order count differs from the orders held; ";
  return state.why;
}

void Ladder::check_node(const void* node, std::size_t height, bool first_edge, bool last_edge,
                        CheckState& state) const {
  if (height == 0) {
    const Leaf& leaf = *static_cast<const Leaf*>(node);
    const bool only = first_edge && last_edge;
    if (room_for(leaf.capacity) != leaf.capacity) state.why += "leaf of no leaf size; ";
    if (BlockPool::block_bytes(leaf.size_class) < leaf.used_bytes())
      state.why += "leaf larger than its block; ";
    if (leaf.size_class > 0 && BlockPool::block_bytes(leaf.size_class - 1U) >= leaf.used_bytes())
      state.why += "leaf in a block larger than it needs; ";
    if (leaf.capacity != kLeafCapacity && !only) state.why += "small leaf beside others; ";
    if (leaf.count > leaf.capacity) state.why += "leaf over capacity; ";
    if (leaf.count == 0 && !only) state.why += "empty leaf; ";
    if (!first_edge && !last_edge && leaf.count < kLeafHalf) state.why += "leaf under half full; ";
    if (leaf.prev != state.previous_leaf) state.why += "leaf chain broken backwards; ";
    if (&leaf == state.finger) state.finger_met = true;
    if (leaf.capacity == kLeafCapacity && (height_ == 0 || &leaf != last_) &&
        finger_of(leaf) != nullptr)
      state.why += "a leaf other than a tree's best keeps a finger; ";
    if (state.previous_leaf != nullptr && state.previous_leaf->next != &leaf)
      state.why += "leaf chain broken forwards; ";
    for (std::uint32_t i = 0; i < leaf.count; ++i) {
      const Rank level_rank = rank(leaf.levels()[i].ticks);
      if (state.have_rank && level_rank <= state.last_rank) state.why += "levels out of order; ";
      if ((state.has_low && level_rank < state.low) || (state.has_high && level_rank >= state.high))
        state.why += "level outside its node's key range; ";
      if (leaf.levels()[i].orders.empty()) state.why += "empty level; ";
      state.have_rank = true;
      state.last_rank = level_rank;
      state.orders += leaf.levels()[i].orders.size();
    }
    state.levels += leaf.count;
    state.previous_leaf = &leaf;
    return;
  }
  const Inner& inner = *static_cast<const Inner*>(node);
  if (inner.count == 0 || inner.count > kInnerChildren) state.why += "inner node miscounted; ";
  if (!first_edge && !last_edge && inner.count < kInnerHalf)
    state.why += "inner node under half full; ";
  if (inner.count == 0 || inner.count > kInnerChildren) return;
  for (std::uint32_t i = 0; i + 2 < inner.count; ++i) {
    if (inner.keys[i] >= inner.keys[i + 1]) state.why += "inner keys out of order; ";
  }
  const Rank low = state.low;
  const Rank high = state.high;
  const bool has_low = state.has_low;
  const bool has_high = state.has_high;
  for (std::uint32_t i = 0; i < inner.count; ++i) {
    state.low = i == 0 ? low : inner.keys[i - 1];
    state.has_low = i == 0 ? has_low : true;
    state.high = i + 1 == inner.count ? high : inner.keys[i];
    state.has_high = i + 1 == inner.count ? has_high : true;
    check_node(inner.children[i], height - 1, first_edge && i == 0,
               last_edge && i + 1 == inner.count, state);
  }
  state.low = low;
  state.high = high;
  state.has_low = has_low;
  state.has_high = has_high;
}

}  // namespace orvane
