#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "orvane/detail/block_size.hpp"
#include "orvane/detail/heap_arena.hpp"
#include "orvane/detail/slab_store.hpp"

namespace orvane::detail {

/// The storage of one order book, shared by both of its ladders: blocks of seven sizes, 64 bytes
/// to 4 KiB in powers of two, for the ladders' tree nodes and the levels' runs of orders. Its
/// cost follows what the book holds, from an empty book to a deep one:
///
/// - A book holding up to kArenaLimitBytes of blocks takes them from a HeapArena: a few chunks
///   of the process heap, growing from 256 bytes. An empty book holds nothing, a book of a few
///   orders a few hundred bytes, and creating, filling and destroying such a book makes no
///   system call of its own.
/// - Past that, its blocks move to a SlabStore: 64 KiB slabs in regions mapped from the system,
///   populated ahead and given huge pages, with pages given back as the book shrinks.
/// - When the blocks in use fall under kArenaReturnBytes, they move back to a fresh arena and
///   the slabs' regions are unmapped.
///
/// The moves run in the owner's upkeep: when upkeep_due() holds after a change, the owner calls
/// begin_moves(), moves every block for which is_moving() holds into a block from try_acquire()
/// (fixing the pointers to it) and releases the old one, then calls end_moves(). The same round
/// renews a sparse arena and compacts sparse slabs (see HeapArena and SlabStore). The bounds are
/// 8x apart, so a book copies at most kArenaLimitBytes each way per 3/4 x kArenaLimitBytes of
/// blocks acquired or released: O(1) amortised per block.
///
/// Bound, when the owner runs the moves whenever upkeep_due() holds: resident_bytes() is at most
/// 3 x the bytes of the blocks in use + 4 KiB in the arena, and SlabStore's bound past it; it
/// counts every byte the storage holds from the system or the heap but the heap's own per-chunk
/// headers, and, inside huge-page regions, what the system backs around the populated end (see
/// SlabStore). Between a book outgrowing one store and the end of its moves (one submission), the
/// two stores' bounds add up.
///
/// Threads: a pool is used from one thread at a time. Different pools share nothing but the
/// process heap, which is safe to use from any thread.
///
/// Running out of memory: acquire() behaves as operator new does (the arena's chunks are
/// operator new; the slabs call the installed new-handler while mapping fails, else throw
/// std::bad_alloc) and leaves the pool as it was; try_acquire() returns null instead of throwing.
/// The moves are best effort: a move that finds no memory stops, and the pool stays whole, with
/// some blocks in each store; they move at the next upkeep.
///
/// Worst case: acquire and release cost O(1), as their store's do; while blocks sit in both
/// stores (between a move's start and its end), release costs O(chunks) to find a block's store.
/// upkeep_due() is a few comparisons of counters.
class BlockPool {
 public:
  static constexpr std::size_t kSizeClasses = kBlockSizeClasses;
  /// Past this many bytes of blocks in use the book moves from the arena to slabs.
  static constexpr std::size_t kArenaLimitBytes = std::size_t{256} << 10;
  /// Under this many bytes of blocks in use the book moves from slabs back to an arena.
  static constexpr std::size_t kArenaReturnBytes = std::size_t{32} << 10;

  /// Bytes of a block of `size_class` (0 to kSizeClasses - 1).
  [[nodiscard]] static constexpr std::size_t block_bytes(std::size_t size_class) noexcept {
    return detail::block_bytes(size_class);
  }

  BlockPool() noexcept = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  BlockPool(BlockPool&& other) noexcept = default;
  BlockPool& operator=(BlockPool&& other) noexcept = default;
  ~BlockPool() = default;

  /// A block of block_bytes(size_class) bytes, aligned to 16 bytes (to its size in slabs); its
  /// contents are
  /// unspecified. Throws std::bad_alloc, the pool unchanged, when there is no memory left and
  /// no new-handler makes some.
  [[nodiscard]] void* acquire(std::size_t size_class) {
    return slabs_ == nullptr ? arena_.acquire(size_class) : slabs_->acquire(size_class);
  }
  /// Like acquire(), but null where acquire() would throw; during moves, a block of the store
  /// the blocks move to.
  [[nodiscard]] void* try_acquire(std::size_t size_class) noexcept;
  /// Gives back a block of `size_class` that acquire() or try_acquire() of this pool returned.
  void release(void* block, std::size_t size_class) noexcept {
    // A book in slabs has no arena block but while it moves between the stores.
    if (slabs_ != nullptr && (arena_.empty() || !arena_.contains(block))) {
      slabs_->release(block);
      return;
    }
    arena_.release(block, size_class);
  }

  /// Whether the owner should run the moves: the book outgrew its arena or shrank back under
  /// kArenaReturnBytes, blocks remain in the store it left, or its store is sparse.
  [[nodiscard]] bool upkeep_due() const noexcept {
    if (slabs_ == nullptr) return arena_.bytes_in_use() > kArenaLimitBytes || arena_.sparse();
    return !arena_.empty() || slabs_->bytes_in_use() < kArenaReturnBytes || slabs_->sparse();
  }
  /// Decides what moves (see the class comment) and marks it: until end_moves(), is_moving()
  /// tells the owner which blocks to move and try_acquire() serves the store they move to.
  void begin_moves() noexcept;
  /// Whether `block`, in use, should move to a block from try_acquire(). O(chunks).
  [[nodiscard]] bool is_moving(const void* block) const noexcept;
  /// Ends the moves, freeing the store that was left when nothing remains in it.
  void end_moves() noexcept;

  /// Whether the blocks come from slabs (else from the heap arena).
  [[nodiscard]] bool uses_slabs() const noexcept { return slabs_ != nullptr; }
  /// Bytes of the blocks in use.
  [[nodiscard]] std::size_t bytes_in_use() const noexcept {
    return arena_.bytes_in_use() + (slabs_ == nullptr ? 0 : slabs_->bytes_in_use());
  }
  /// Bytes the storage holds: the arena's chunks, and the slabs in use, the idle ones and the
  /// pages populated ahead of them.
  [[nodiscard]] std::size_t resident_bytes() const noexcept {
    return arena_.held_bytes() + (slabs_ == nullptr ? 0 : slabs_->resident_bytes());
  }
  /// Bytes mapped from the system, resident or not.
  [[nodiscard]] std::size_t mapped_bytes() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->mapped_bytes();
  }
  /// Slabs holding at least one block in use, and idle ones (0 while the book is in its arena).
  [[nodiscard]] std::size_t slabs_in_use() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->slabs_in_use();
  }
  [[nodiscard]] std::size_t idle_slabs() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->idle_slabs();
  }
  [[nodiscard]] const HeapArena& arena() const noexcept { return arena_; }
  /// The slabs, null while the book is in its arena.
  [[nodiscard]] const SlabStore* slabs() const noexcept { return slabs_.get(); }

 private:
  // What the moves between begin_moves() and end_moves() do.
  enum class Moves : std::uint8_t {
    None,
    RenewArena,    // the arena's blocks into new chunks
    ToSlabs,       // every arena block into slabs, mapping regions as needed
    ToArena,       // every slab block into the arena, then the slabs are unmapped
    CompactSlabs,  // blocks of sparse slabs into denser ones, and arena blocks left behind,
                   // mapping nothing
  };

  HeapArena arena_;
  std::unique_ptr<SlabStore> slabs_;  // null until the book outgrows its arena
  Moves moves_ = Moves::None;
};

}  // namespace orvane::detail
