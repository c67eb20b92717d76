#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "orvane/detail/block_size.hpp"
#include "orvane/detail/heap_touch.hpp"
#include "orvane/detail/slab_store.hpp"

namespace orvane::detail {

/// The storage of one order book, shared by both of its ladders: blocks of seven sizes, 64 bytes
/// to 4032 (block_size.hpp), for the ladders' tree nodes and the levels' runs of orders. Its
/// cost follows what the book holds, from an empty book to a deep one:
///
/// - A book holding up to kHeapLimitBytes of blocks takes each one from the process heap
///   (operator new of its size, or of the part of it its owner uses), so it holds exactly the
///   bytes of its blocks: an empty book nothing, a book of a few orders a few hundred bytes, and
///   creating, filling and destroying it makes no system call of its own (the heap serves blocks
///   of these sizes from memory it already holds, and shares its free space between all the
///   books of the process). As the heap blocks of a thread's books grow, the heap's next fresh
///   pages are touched a step ahead of them (HeapTouch), so that their first touches fall in few
///   submissions.
/// - Past that, its blocks move to a SlabStore: 64 KiB slabs in regions mapped from the system,
///   populated ahead and given huge pages, with pages given back as the book shrinks.
/// - When the blocks in use fall under kHeapReturnBytes, they move back to the heap and the
///   slabs' regions are unmapped.
///
/// The moves run in the owner's upkeep: when upkeep_due() holds after a change, the owner calls
/// begin_moves(), moves every block for which is_moving() holds into a block from try_acquire()
/// (fixing the pointers to it) and releases the old one, then calls end_moves(). The same round
/// compacts sparse slabs (see SlabStore). The bounds are 8x apart, so a book copies at most
/// kHeapLimitBytes each way per 3/4 x kHeapLimitBytes of blocks acquired or released: O(1)
/// amortised per block.
///
/// Ownership: slab blocks go with the pool, but heap blocks are the owner's to give back; the
/// owner releases every heap block it holds before the pool dies or is assigned to
/// (heap_bytes() says whether any remain).
///
/// Bound, when the owner runs the moves whenever upkeep_due() holds: resident_bytes() is the
/// bytes of the blocks in use while they are on the heap (at most block_bytes() each), and
/// SlabStore's bound past it; it
/// counts every byte the storage holds from the system or the heap but the heap's own header of
/// each block (8 bytes, with blocks rounded up to 16) and, inside huge-page regions, what the
/// system backs around the populated end (see SlabStore). Between a book outgrowing one store
/// and the end of its moves (one submission), the two stores' bounds add up.
///
/// Threads: a pool is used from one thread at a time. Different pools share nothing but the
/// process heap, which is safe to use from any thread.
///
/// Running out of memory: acquire() behaves as operator new does (heap blocks are operator new;
/// the slabs call the installed new-handler while mapping fails, else throw std::bad_alloc) and
/// leaves the pool as it was; try_acquire() returns null instead of throwing. The moves are best
/// effort: a move that finds no memory stops, and the pool stays whole, with some blocks in each
/// store; they move at a later upkeep (see upkeep_due()), so that a book starved of memory is not
/// walked again at every submission.
///
/// Worst case: acquire and release cost O(1), as their store's do (the heap's own cost for heap
/// blocks); while blocks sit in both stores, release and is_moving() cost O(regions) to find a
/// block's store. upkeep_due() is a few comparisons of counters.
class BlockPool {
 public:
  static constexpr std::size_t kSizeClasses = kBlockSizeClasses;
  /// Past this many bytes of blocks in use the book moves from the heap to slabs.
  static constexpr std::size_t kHeapLimitBytes = std::size_t{256} << 10;
  /// Under this many bytes of blocks in use the book moves from slabs back to the heap.
  static constexpr std::size_t kHeapReturnBytes = std::size_t{32} << 10;

  /// Bytes of a block of `size_class` (0 to kSizeClasses - 1).
  [[nodiscard]] static constexpr std::size_t block_bytes(std::size_t size_class) noexcept {
    return detail::block_bytes(size_class);
  }

  BlockPool() noexcept = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  BlockPool(BlockPool&& other) noexcept;
  /// The owner has released its heap blocks first (see Ownership).
  BlockPool& operator=(BlockPool&& other) noexcept;
  ~BlockPool() = default;

  /// A block of block_bytes(size_class) bytes, aligned to 16 bytes (to 64 in slabs); its
  /// contents are unspecified. Throws std::bad_alloc, the pool unchanged, when there is no memory
  /// left and no new-handler makes some.
  [[nodiscard]] void* acquire(std::size_t size_class) {
    return acquire(size_class, block_bytes(size_class));
  }
  /// Like acquire(size_class), for an owner that uses only the first `used` bytes of the block
  /// (at most block_bytes(size_class)): on the heap the block takes only those. The same `used`
  /// goes with the block to try_acquire() when it moves and to release().
  [[nodiscard]] void* acquire(std::size_t size_class, std::size_t used) {
    if (slabs_ != nullptr) return slabs_->store.acquire(size_class);
    void* block = ::operator new(used);
    heap_bytes_ += used;
    HeapTouch::taken(used, heap_room());
    return block;
  }
  /// Like acquire(), but null where acquire() would throw; during moves, a block of the store
  /// the blocks move to.
  [[nodiscard]] void* try_acquire(std::size_t size_class) noexcept {
    return try_acquire(size_class, block_bytes(size_class));
  }
  [[nodiscard]] void* try_acquire(std::size_t size_class, std::size_t used) noexcept;
  /// Gives back a block of `size_class` that acquire() or try_acquire() of this pool returned,
  /// with the `used` bytes it was asked for.
  void release(void* block, std::size_t size_class) noexcept {
    release(block, size_class, block_bytes(size_class));
  }
  void release(void* block, std::size_t /*size_class*/, std::size_t used) noexcept {
    // A book in slabs has no heap block but while it moves between the stores.
    if (slabs_ != nullptr && (heap_bytes_ == 0 || slabs_->store.contains(block))) {
      slabs_->store.release(block);
      return;
    }
    heap_bytes_ -= used;
    ::operator delete(block, used);
    HeapTouch::given_back(used);
  }

  /// Makes `bytes` of storage ready ahead of the acquires that will take it, for an owner about
  /// to grow by that much: when the blocks in use and `bytes` together fit under kHeapLimitBytes
  /// this does nothing (the heap serves them); else the book takes slabs now (blocks on the heap
  /// move at the next upkeep) and has them reserve `bytes` (SlabStore::reserve()), and from then
  /// on it stays in slabs, however little it holds. Throws std::bad_alloc, the pool unchanged,
  /// when memory is short. Calls to it after the first make ready what is left of the newest
  /// region only.
  void reserve(std::size_t bytes);

  /// Whether the owner should run the moves: the book outgrew the heap or shrank back under
  /// kHeapReturnBytes, blocks remain in the store it left, or its slabs are sparse. After a
  /// round that fell short of memory, the next is due once the blocks in use have changed by
  /// a quarter, so that a starved book does not walk its storage at every submission. (A book
  /// on the heap that cannot get even the slabs' record retries that one allocation at its next
  /// submission, walking nothing.)
  [[nodiscard]] bool upkeep_due() const noexcept {
    if (slabs_ == nullptr) {
      if (heap_bytes_ <= kHeapLimitBytes) return false;
    } else if (heap_bytes_ == 0 && !returns_to_heap() && !slabs_->store.sparse()) {
      return false;
    }
    return !held_back();
  }
  /// Decides what moves (see the class comment) and marks it: until end_moves(), is_moving()
  /// tells the owner which blocks to move and try_acquire() serves the store they move to.
  void begin_moves() noexcept;
  /// Whether `block`, in use, should move to a block from try_acquire(). O(regions).
  [[nodiscard]] bool is_moving(const void* block) const noexcept;
  /// Ends the moves, freeing the store that was left when nothing remains in it. `complete` is
  /// false when the owner stopped short of memory.
  void end_moves(bool complete) noexcept;

  /// Whether the blocks come from slabs (else from the heap).
  [[nodiscard]] bool uses_slabs() const noexcept { return slabs_ != nullptr; }
  /// Bytes of the blocks in use.
  [[nodiscard]] std::size_t bytes_in_use() const noexcept {
    return heap_bytes_ + (slabs_ == nullptr ? 0 : slabs_->store.bytes_in_use());
  }
  /// Bytes of the blocks in use on the heap (the bytes their owners use).
  [[nodiscard]] std::size_t heap_bytes() const noexcept { return heap_bytes_; }
  /// Bytes the storage holds: the heap blocks, and the slabs in use, the idle ones and the pages
  /// populated ahead of them.
  [[nodiscard]] std::size_t resident_bytes() const noexcept {
    return heap_bytes_ + (slabs_ == nullptr ? 0 : slabs_->store.resident_bytes());
  }
  /// Bytes mapped from the system, resident or not.
  [[nodiscard]] std::size_t mapped_bytes() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->store.mapped_bytes();
  }
  /// Slabs holding at least one block in use, and idle ones (0 while the book is on the heap).
  [[nodiscard]] std::size_t slabs_in_use() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->store.slabs_in_use();
  }
  [[nodiscard]] std::size_t idle_slabs() const noexcept {
    return slabs_ == nullptr ? 0 : slabs_->store.idle_slabs();
  }
  /// The slabs, null while the book is on the heap.
  [[nodiscard]] const SlabStore* slabs() const noexcept {
    return slabs_ == nullptr ? nullptr : &slabs_->store;
  }

 private:
  // What the moves between begin_moves() and end_moves() do.
  enum class Moves : std::uint8_t {
    None,
    ToSlabs,       // every heap block into slabs, mapping regions as needed
    ToHeap,        // every slab block onto the heap, then the slabs are unmapped
    CompactSlabs,  // blocks of sparse slabs into denser ones, and heap blocks left behind,
                   // mapping nothing
  };

  // What the book may still take from the heap before its blocks move to slabs.
  [[nodiscard]] std::size_t heap_room() const noexcept {
    return heap_bytes_ < kHeapLimitBytes ? kHeapLimitBytes - heap_bytes_ : 0;
  }

  // Whether a book in slabs holds so little that it goes back to the heap: not once reserved.
  [[nodiscard]] bool returns_to_heap() const noexcept {
    return bytes_in_use() < kHeapReturnBytes && !slabs_->reserved;
  }

  // After a round that fell short: whether the blocks in use are still within a quarter of
  // what they were then.
  [[nodiscard]] bool held_back() const noexcept {
    const std::size_t now = bytes_in_use();
    if (slabs_ == nullptr || slabs_->held_at == 0) return false;
    const std::size_t held_at = slabs_->held_at;
    return now >= held_at - held_at / 4 && now <= held_at + held_at / 4;
  }

  // The slabs and the state of the moves, made when the book first outgrows the heap, so that a
  // book on the heap keeps two words here.
  struct Slabs {
    SlabStore store;
    // The bytes in use when a round last fell short of memory, 0 when none did since: no
    // upkeep is due while the bytes in use stay within a quarter of it.
    std::size_t held_at = 0;
    Moves moves = Moves::None;
    bool reserved = false;  // reserve() made the book take slabs: it keeps them
  };

  std::unique_ptr<Slabs> slabs_;  // null until the book outgrows the heap
  std::size_t heap_bytes_ = 0;    // of the blocks in use on the heap
};

}  // namespace orvane::detail
