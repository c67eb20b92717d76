#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <string>

#include "orvane/detail/block_pool.hpp"
#include "orvane/price.hpp"
#include "orvane/price_level.hpp"
#include "orvane/resting_order.hpp"
#include "orvane/side.hpp"

namespace orvane {

/// One price level of a ladder: its price in ticks and its orders. 64 bytes, one cache line
/// where its leaf's block is aligned to one (a deep book's slabs; a small book's heap blocks are
/// aligned to 16 bytes only, which saves the heap's alignment padding on every block).
/// Read through a const ladder; made, copied and moved only by its ladder.
struct LadderLevel {
  Ticks ticks = 0;
  PriceLevel orders;

  LadderLevel() noexcept = default;

 private:
  friend class Ladder;
  friend struct internal::StorageAccess;
  LadderLevel(Ticks at, const RestingOrder& first) noexcept : ticks(at), orders(first) {}
  LadderLevel(const LadderLevel&) noexcept = default;
  LadderLevel& operator=(const LadderLevel&) noexcept = default;
};

/// The resting orders of one side of a book: price levels ordered by price, each holding at
/// least one order between submissions. For bids the best level has the highest price, for asks
/// the lowest.
///
/// Read-only outside its book: its queries cost O(1), a walk with by_priority() O(1) a level,
/// and none of them allocates, throws or reads a clock; reads may run together while the book
/// does not change. Every change goes through OrderBook::submit_order.
///
/// Iterators, and references to levels and their orders, hold until the book next changes: a
/// submission that rests or takes anything may move levels within and between leaves (a shift, a
/// split, a pass to the next leaf) and free the nodes and blocks it empties, and its storage
/// upkeep may move every node and block; destroying or assigning to the book frees them all.
///
/// The levels sit in a B+-tree whose nodes come from the book's pool: leaves of 31 levels
/// (2 KiB), inner nodes of up to 128 children (2 KiB), all keyed by rank, the price turned so
/// that the best level ranks highest. A side's first leaf starts small: a 24-byte header and
/// room for one level (88 bytes), moved to a block with room for more each time it fills (2, 3,
/// 5, 7, 11, 15, 23 levels), until it is a full-size leaf that splits as below; a root leaf whose
/// levels fall to a quarter of its room or less moves to the smallest room for twice them. So a
/// thin side costs about what its levels hold, whatever it held before. The leaves are chained, and
/// the last leaf, which holds the best levels, is kept at hand: the matching walk starts there and
/// reads backwards, emptied best levels come off its end, and an order resting in the best leaf's
/// price range is placed without a descent, as is one in the range of either of the two leaves
/// before it (the leaf's first level read to tell), or of the leaf that the last two descents
/// reached, or the one before that: a side rebuilt from the best price outward descends about
/// once a leaf. The best level's price is also kept in the ladder's own record, so that an
/// opposite order that trades with nothing, and an order joining the best level, need no node to
/// tell. Levels are only ever removed at the best end, so the tree never merges nodes: a leaf or
/// inner node leaves the tree when the last of it goes.
///
/// Splits: a full leaf splits into two of 16 levels, except at the tree's own outer ends: when
/// the new level lands past the best level of the best leaf, or before the first level of the
/// first leaf, the full leaf stays whole and the new level starts a leaf of its own (so a book
/// built from either end fills its leaves); and when the next leaf is the one that last took
/// levels from a full leaf and has room, the full leaf passes it up to 15 of its last levels
/// instead of splitting (so a side rebuilt from the best price outward over deeper levels, which
/// inserts each level just behind the one before, fills its leaves too). Inner nodes likewise
/// split into 64 and 65 children, except on the tree's outer spines, where the full node stays
/// whole. So every leaf but the first and the best holds at least 16 levels, and every inner
/// node off the two outer spines at least 64 children, whatever the order of insertions and
/// removals.
///
/// Worst case: finding or creating a level costs O(log L) (the first levels of the two leaves
/// before the best one, and of at most three leaves around the last two descents' leaf, a descent
/// of at most a few nodes, a search of a leaf that reads its first and last levels and at most
/// seven others, and a shift of at most 30 levels in a leaf, or a copy of at most 23 when a small
/// first leaf grows, or a pass of at most 15 levels to the next leaf and a shift of its 30),
/// wherever the level lands; reaching the best level and removing best levels cost O(1) per level;
/// the order total is kept as orders rest and leave, so reading it costs O(1). Memory, for any
/// order of operations: at most 128 bytes a level in leaves and 3 in inner nodes, plus 2 leaves and
/// 2 inner nodes a tree level at the edges (4 KiB + 4 KiB x height); a book built from one end
/// takes 66 bytes a level; a side of one leaf, with room for less than 4 levels a level it holds,
/// under 256 bytes a level (88 bytes for a side's first level; a side of one level that held three
/// keeps room for three, 216 bytes). A side that never held an order holds nothing, nor does an
/// emptied one. A level's orders take at most 256 bytes an order more (see PriceLevel).
///
/// Running out of memory: rest() either completes or throws std::bad_alloc with the ladder as it
/// was (a split takes every node it needs before it changes anything).
///
/// Nodes and order blocks come from the pool passed in; a ladder gives them back as its levels
/// go, and release_storage() gives back what remains (its book does so when it dies). Nothing
/// points into a node but its parent (or the root pointer) and, for leaves, the neighbouring leaves
/// and the best-leaf pointer, so relocate() can move nodes and order blocks to denser slabs of the
/// pool.
class Ladder {
  struct Leaf;

 public:
  /// Walks the levels from the best price to the worst.
  template <typename Level>
  class BasicIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LadderLevel;
    using difference_type = std::ptrdiff_t;
    using pointer = Level*;
    using reference = Level&;

    BasicIterator() = default;
    BasicIterator(Leaf* leaf, std::uint32_t left) : leaf_(leaf), left_(left) {}

    reference operator*() const { return leaf_->levels()[left_ - 1]; }
    pointer operator->() const { return &leaf_->levels()[left_ - 1]; }
    BasicIterator& operator++() {
      if (--left_ == 0) {
        leaf_ = leaf_->prev;
        left_ = leaf_ == nullptr ? 0 : leaf_->count;
      }
      return *this;
    }
    BasicIterator operator++(int) {
      BasicIterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const BasicIterator& a, const BasicIterator& b) {
      return a.leaf_ == b.leaf_ && a.left_ == b.left_;
    }

   private:
    Leaf* leaf_ = nullptr;    // null at the end
    std::uint32_t left_ = 0;  // levels of leaf_ from here down to its first
  };
  using ConstIterator = BasicIterator<const LadderLevel>;

  Ladder(const Ladder&) = delete;
  Ladder& operator=(const Ladder&) = delete;
  ~Ladder() = default;

  [[nodiscard]] bool empty() const noexcept { return level_count_ == 0; }
  [[nodiscard]] std::size_t level_count() const noexcept { return level_count_; }
  /// Resting orders over all levels.
  [[nodiscard]] std::size_t order_count() const noexcept { return order_count_; }

  /// Price in ticks of the best level; the ladder must not be empty.
  [[nodiscard]] Ticks best_ticks() const noexcept { return best_ticks_; }

  /// The levels from the best price to the worst.
  [[nodiscard]] auto by_priority() const noexcept {
    return std::ranges::subrange(empty() ? ConstIterator{} : ConstIterator{last_, last_->count},
                                 ConstIterator{});
  }

 private:
  // Changed only by its book, which keeps ids, totals and storage together; the internal
  // StorageAccess lets the engine's tests drive a ladder alone.
  friend struct OrderBook;
  friend struct internal::StorageAccess;
  using Iterator = BasicIterator<LadderLevel>;
  using BlockPool = detail::BlockPool;

  /// A ladder for orders of `side`: Buy for bids, Sell for asks.
  explicit Ladder(Side side) noexcept : sell_(side == Side::Sell) {}
  Ladder(Ladder&& other) noexcept;
  Ladder& operator=(Ladder&& other) noexcept;

  /// True when a level at `ticks` lies beyond an opposite order's limit `limit`: a worse price
  /// for this side than the limit, so it cannot trade with it.
  [[nodiscard]] bool is_beyond(Ticks ticks, Ticks limit) const noexcept {
    return rank(ticks) < rank(limit);
  }
  /// Whether an opposite order limited at `limit` trades with the best level. Reads the ladder's
  /// own record only, so an order that crosses nothing touches none of this side's nodes.
  [[nodiscard]] bool reaches(Ticks limit) const noexcept {
    return level_count_ != 0 && !is_beyond(best_ticks_, limit);
  }

  /// The levels from the best price to the worst, with mutable access to their orders.
  [[nodiscard]] auto levels_best_first() noexcept {
    return std::ranges::subrange(empty() ? Iterator{} : Iterator{last_, last_->count}, Iterator{});
  }

  /// The leaf where a level at `ticks` belongs, when the ladder is a tree and that level lies
  /// behind the first level of the best leaf (which takes every rank from there up); null
  /// otherwise. One of the kLeavesBeforeBest leaves before the best leaf, or the finger's leaf or
  /// the one before it, when it lies there (see leaf_behind_best()); else found by a descent,
  /// which asks for its lines. An order whose level lies there is behind this side's best price,
  /// so it cannot trade and will rest: its book looks the leaf up before its clock reads, and the
  /// leaf's misses overlap them instead of following them. A ladder of one leaf is left alone: the
  /// clock read would wait for the test of a leaf not read for a while, where a tree's best leaf
  /// is read by most submissions. Valid until the ladder changes.
  [[nodiscard]] Leaf* deep_leaf_for(Ticks ticks) noexcept {
    if (height_ == 0 || rank(ticks) >= rank(last_->levels()[0].ticks)) return nullptr;
    return leaf_behind_best(rank(ticks));
  }

  /// Appends `order` to the level at `ticks`, creating that level if there is none.
  /// `deep_leaf` is what deep_leaf_for(ticks) gave since the ladder last changed, or null: the
  /// ladder then finds the leaf itself.
  void rest(Ticks ticks, const RestingOrder& order, Leaf* deep_leaf, BlockPool& pool) {
    // Most orders rest at the best price: that case costs no search and no call.
    if (level_count_ != 0 && best_ticks_ == ticks) {
      best().orders.push_back(order, pool);
    } else {
      rest_elsewhere(ticks, order, deep_leaf, pool);
      if (level_count_ == 1 || rank(ticks) > rank(best_ticks_)) best_ticks_ = ticks;
    }
    ++order_count_;
  }

  /// Asks for the best leaf's first two cache lines without waiting for them: its header, and
  /// the whole of a side's first level in a small leaf. A book not used for a while has them out
  /// of the cache, and a submission reads them first. An empty side asks for the ladder's own
  /// line instead, chosen by a conditional move: a branch on it would be mispredicted in a market
  /// of many books, half of them empty on one side, and a prefetch of the null page is no free
  /// no-op, as it walks the page tables each time to find nothing there.
  void prefetch_best_leaf() const noexcept {
    const auto* leaf = reinterpret_cast<const std::byte*>(last_);
    const auto* self = reinterpret_cast<const std::byte*>(this);
    const std::byte* at = leaf != nullptr ? leaf : self;
    __builtin_prefetch(at);
    __builtin_prefetch(at + kCacheLineBytes);
  }

  /// Removes the `count` oldest orders of `level`, a level of this ladder.
  void remove_front(LadderLevel& level, std::size_t count, BlockPool& pool) noexcept {
    assert(count <= order_count_);
    level.orders.pop_front(count, pool);
    order_count_ -= count;
  }

  /// Moves every node and order block for which BlockPool::is_moving() holds to a block from
  /// `pool`.try_acquire(), fixing the pointers to it. False when the pool had no block to give:
  /// the ladder then is whole and valid, with part of its blocks moved.
  [[nodiscard]] bool relocate(BlockPool& pool) noexcept;

  /// Gives every node and order block back to `pool`, leaving the ladder empty. O(blocks).
  void release_storage(BlockPool& pool) noexcept;

  /// The first broken invariant of the tree, or an empty string: leaf and inner node fill (see
  /// the class comment), key order within and across nodes, the leaf chain and the best leaf,
  /// equal depth of all leaves, and the level and order totals. O(L), for tests.
  [[nodiscard]] std::string structure_violation() const;

  /// Removes the `count` best levels with all their orders, `orders` in all; the first
  /// `with_blocks` of them (at most `count`) may hold blocks, which go back to `pool`, and the
  /// others hold their orders inline. A book takes levels whole after a walk that read them, so
  /// it knows both figures, and a sweep of levels of one order visits none of them again.
  void remove_best_levels(std::size_t count, std::size_t orders, std::size_t with_blocks,
                          BlockPool& pool) noexcept {
    assert(count <= level_count_ && orders <= order_count_ && with_blocks <= count);
    if (with_blocks > 0) release_best_blocks(with_blocks, pool);
    order_count_ -= orders;
    if (count < last_->count || height_ == 0) {  // no leaf leaves the tree: no call
      last_->count -= static_cast<std::uint32_t>(count);
      level_count_ -= count;
    } else {
      remove_best_leaves(count, pool);
    }
    if (height_ == 0 && last_->count * 4 <= last_->capacity) [[unlikely]] {
      if (last_->count == 0) {
        release_root_leaf(pool);
      } else {
        shrink_root_leaf(pool);
      }
    }
    if (level_count_ != 0) best_ticks_ = best().ticks;
  }

  using Rank = Ticks;  // the price turned so that the best level ranks highest

  static constexpr std::size_t kCacheLineBytes = 64;
  static constexpr std::uint32_t kLeafCapacity = 31;
  static constexpr std::uint32_t kInnerChildren = 128;
  static constexpr std::size_t kNodeSizeClass = 5;  // 2 KiB blocks
  static constexpr std::size_t kMaxHeight = 32;
  static constexpr std::uint32_t kLeavesBeforeBest = 2;  // tried before a descent

  // Node layouts: their arrays are moved in bulk (memmove, copy_n) as the tree changes.
  // NOLINTBEGIN(modernize-avoid-c-arrays)
  // A leaf's levels follow its header in its block. A full-size leaf (2 KiB) holds kLeafCapacity
  // of them from its second 64 bytes, so that in slabs each level is one cache line. A root
  // leaf that has not filled one yet is small: its levels follow the bare header, and its room
  // grows 1, 2, 3, 5, 7, 11, 15, 23 levels (kSmallLeafRoom), its block exactly that much on the
  // heap and the smallest size class that holds it in slabs.
  struct Leaf {
    Leaf* prev;  // towards worse prices
    Leaf* next;  // towards better prices
    std::uint32_t count;
    std::uint16_t capacity;    // levels it has room for
    std::uint16_t size_class;  // of its block in slabs
    // worst first, best last
    [[nodiscard]] LadderLevel* levels() noexcept {
      return reinterpret_cast<LadderLevel*>(reinterpret_cast<std::byte*>(this) +
                                            levels_at(capacity));
    }
    [[nodiscard]] const LadderLevel* levels() const noexcept {
      return reinterpret_cast<const LadderLevel*>(reinterpret_cast<const std::byte*>(this) +
                                                  levels_at(capacity));
    }
    // Bytes of the leaf's block that it uses: the heap block's size.
    [[nodiscard]] std::size_t used_bytes() const noexcept { return bytes_for(capacity); }
    [[nodiscard]] static constexpr std::size_t bytes_for(std::size_t capacity) noexcept {
      return levels_at(capacity) + capacity * sizeof(LadderLevel);
    }
    [[nodiscard]] static constexpr std::size_t levels_at(std::size_t capacity) noexcept {
      return capacity == kLeafCapacity ? sizeof(LadderLevel) : sizeof(Leaf);
    }
  };
  static constexpr std::uint16_t kSmallLeafRoom[] = {1, 2, 3, 5, 7, 11, 15, 23};
  struct Inner {
    std::uint32_t count;             // children
    Rank keys[kInnerChildren - 1];   // keys[i]: the lowest rank under children[i + 1]
    void* children[kInnerChildren];  // leaves at height 1, inner nodes above
  };
  // NOLINTEND(modernize-avoid-c-arrays)
  struct PathStep {
    Inner* node;
    std::uint32_t child;
    bool first_edge;  // node lies on the spine of first children from the root
    bool last_edge;   // node lies on the spine of last children
  };
  static constexpr std::uint32_t kLeafHalf = (kLeafCapacity + 1) / 2;
  static constexpr std::uint32_t kInnerHalf = kInnerChildren / 2;

  // Asks rank by the price's bits turned over: the lowest price ranks highest.
  [[nodiscard]] Rank rank(Ticks ticks) const noexcept { return ticks ^ (Ticks{0} - Ticks{sell_}); }
  [[nodiscard]] LadderLevel& best() const noexcept { return last_->levels()[last_->count - 1]; }
  [[nodiscard]] std::uint32_t position_in(const Leaf& leaf, Rank key) const noexcept;
  [[nodiscard]] static std::uint32_t child_for(const Inner& inner, Rank key) noexcept;
  // 16 bits of a hash of the node's address.
  [[nodiscard]] static std::uint16_t node_tag(const void* node) noexcept {
    return static_cast<std::uint16_t>(
        (reinterpret_cast<std::uintptr_t>(node) * std::uint64_t{0x9E3779B97F4A7C15}) >> 48);
  }
  static bool prefetch_if_new(const void* node, std::uint16_t& recent) noexcept;

  [[nodiscard]] Leaf* descend(Rank key) noexcept;
  [[nodiscard]] Leaf* leaf_behind_best(Rank key) noexcept;
  // The finger: the leaf that the last two descents both reached, or null, kept by the best leaf
  // of a tree in the 40 bytes of its first line past its header (a full-size leaf's levels start
  // at its second line). Only the best leaf keeps one: every other full-size leaf holds null
  // there, from new_leaf() on, and a split that makes a new best leaf hands the finger over. A
  // leaf leaves the tree only as the best leaf, taking the finger with it, or moves when the
  // nodes are relocated, which first drop it; so the finger is always a leaf of the tree behind
  // the best one, or null. Only a tree reads it: a small root leaf's first level lies there.
  [[nodiscard]] Leaf* finger() const noexcept { return finger_of(*last_); }
  void set_finger(Leaf* leaf) noexcept { set_finger_of(*last_, leaf); }
  [[nodiscard]] static Leaf* finger_of(const Leaf& leaf) noexcept;
  static void set_finger_of(Leaf& leaf, Leaf* finger) noexcept;
  void rest_elsewhere(Ticks ticks, const RestingOrder& order, Leaf* deep_leaf, BlockPool& pool);
  void insert_splitting(Ticks ticks, const RestingOrder& order, BlockPool& pool);
  void grow_root_leaf(BlockPool& pool);
  void shrink_root_leaf(BlockPool& pool) noexcept;
  void release_root_leaf(BlockPool& pool) noexcept;
  void move_root_leaf(void* block, std::uint16_t capacity, BlockPool& pool) noexcept;
  static void release_leaf(Leaf* leaf, BlockPool& pool) noexcept;
  [[nodiscard]] static Leaf* new_leaf(std::uint16_t capacity, void* block) noexcept;
  [[nodiscard]] static void* acquire_leaf(std::uint16_t capacity, BlockPool& pool);
  [[nodiscard]] static void* try_acquire_leaf(std::uint16_t capacity, BlockPool& pool) noexcept;
  [[nodiscard]] static std::uint16_t room_for(std::uint32_t levels) noexcept;
  [[nodiscard]] static std::uint16_t leaf_class(std::uint16_t capacity) noexcept;
  void remove_best_leaves(std::size_t count, BlockPool& pool) noexcept;
  void release_best_blocks(std::size_t count, BlockPool& pool) noexcept;
  bool pass_to_next(const PathStep* path, Leaf& left, std::uint32_t position, Ticks ticks,
                    const RestingOrder& order) noexcept;
  void insert_into_parents(const PathStep* path, std::size_t depth, Rank key, void* right,
                           void* const* spare) noexcept;
  void remove_last_leaf(BlockPool& pool) noexcept;
  void* move_node(void* node, std::size_t height, BlockPool& pool) noexcept;
  bool relocate_below(void* node, std::size_t height, BlockPool& pool) noexcept;
  static void release_below(void* node, std::size_t height, BlockPool& pool) noexcept;
  struct CheckState;
  void check_node(const void* node, std::size_t height, bool first_edge, bool last_edge,
                  CheckState& state) const;

  void* root_ = nullptr;  // a Leaf at height 0, else an Inner
  Leaf* last_ = nullptr;  // the leaf of the best levels
  std::size_t level_count_ = 0;
  std::size_t order_count_ = 0;
  Ticks best_ticks_ = 0;     // the best level's price while there are levels
  std::uint8_t height_ = 0;  // inner levels above the leaves
  bool sell_;                // asks: the lowest price is the best
  // node_tag() of the inner node above the leaves that the last descent crossed, as below.
  std::uint16_t recent_parent_ = 0;
  // node_tag() of the leaf the last descent reached: a descent to another leaf asks for all of
  // its lines at once, one to the same leaf finds it cached. A tag that matches another leaf by
  // chance only skips that request.
  std::uint16_t recent_leaf_ = 0;
  // node_tag() of the leaf that last took levels from a full one (split off it or passed to it):
  // a full leaf passes levels to the next leaf only when that is the one (pass_to_next()). A tag
  // that matches another leaf by chance makes one pass where a split would have been.
  std::uint16_t recent_spill_ = 0;
};

}  // namespace orvane
