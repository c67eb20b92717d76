#pragma once

#include <array>
#include <cstddef>

#include "orvane/detail/block_size.hpp"

namespace orvane::detail {

/// The storage of a small book: blocks of the seven sizes (block_size.hpp) carved from a few
/// chunks of the process heap, so that a book of a few orders costs a few hundred bytes and no
/// system call (the heap serves chunks of this size from memory it already holds). BlockPool
/// moves a book out to slabs once it outgrows kArenaLimitBytes (see BlockPool).
///
/// Chunks: the first holds 256 bytes of blocks, each later one a quarter of what the arena holds
/// (rounded down to a power of two), at least 256 bytes and the block it is for, at most 64 KiB;
/// so the arena grows by a quarter at a time and the space it has not carved yet is at most about
/// a fifth of it. A chunk keeps its header (16 bytes) after its blocks. Blocks are carved from the
/// newest chunk in address order, aligned as operator new aligns (16 bytes); when the rest of a
/// chunk is too small for a block, that rest is cut into blocks of the sizes that fit and kept for
/// reuse. A released block goes to a free list of its size, reused first; when a size has none, a
/// free block of a larger size is split in halves before new space is carved (a root leaf that grew
/// leaves its smaller block behind: it serves levels' blocks).
///
/// Renewal: blocks of one size freed while another size is asked for leave chunks full of free
/// blocks. sparse() says when the chunks hold more than three times the bytes of the blocks in
/// use plus kSparseSlackBytes; the owner then calls begin_renewal(), which sets the chunks aside
/// (new blocks come from new chunks, the first sized to what is in use), moves each block for
/// which is_retired() holds into a block from try_acquire(), releasing the old one, then calls
/// end_renewal(), which frees the chunks set aside once none of their blocks is in use (else
/// keeps them). Growth alone never makes the arena sparse. Chunks are freed when the arena dies.
///
/// Bound: the chunks hold at most 3 x the bytes of the blocks in use + kSparseSlackBytes after
/// each renewal the owner runs when sparse() holds, and the heap's own header per chunk (about
/// 16 bytes) beyond that.
///
/// Running out of memory: acquire() behaves as operator new does (it is operator new, which may
/// call the installed new-handler) and leaves the arena as it was; try_acquire() uses the nothrow
/// form and returns null instead of throwing. Nothing else allocates or throws.
///
/// Under AddressSanitizer, released blocks and never-used chunk space are poisoned.
///
/// Worst case: acquire, try_acquire and release cost O(1) (plus the heap's own cost when a chunk
/// is allocated); contains() and is_retired() cost O(chunks), at most about sixty (the arena
/// grows by a quarter per chunk up to the pool's limit); begin_renewal O(1) and end_renewal
/// O(chunks).
class HeapArena {
 public:
  static constexpr std::size_t kFirstChunkBytes = 256;
  static constexpr std::size_t kLargestChunkBytes = std::size_t{64} << 10;
  /// sparse() holds when the chunks hold more than 3 x the bytes in use + kSparseSlackBytes.
  static constexpr std::size_t kSparseSlackBytes = std::size_t{4} << 10;

  HeapArena() noexcept = default;
  HeapArena(const HeapArena&) = delete;
  HeapArena& operator=(const HeapArena&) = delete;
  HeapArena(HeapArena&& other) noexcept;
  HeapArena& operator=(HeapArena&& other) noexcept;
  ~HeapArena() { free_chunks(); }

  /// A block of block_bytes(size_class) bytes, aligned to 16 bytes; its contents are unspecified.
  [[nodiscard]] void* acquire(std::size_t size_class) {
    void*& head = free_[size_class];
    if (head != nullptr) return take_free(head, size_class);
    return acquire_new(size_class, false);
  }
  /// Like acquire(), but null where acquire() would throw.
  [[nodiscard]] void* try_acquire(std::size_t size_class) noexcept;
  /// Gives back a block of `size_class` that acquire() or try_acquire() of this arena returned.
  void release(void* block, std::size_t size_class) noexcept;

  /// Whether `block` lies in this arena's chunks, the ones set aside by a renewal included.
  [[nodiscard]] bool contains(const void* block) const noexcept;
  [[nodiscard]] bool empty() const noexcept { return bytes_in_use_ == 0; }
  /// Bytes of the blocks in use.
  [[nodiscard]] std::size_t bytes_in_use() const noexcept { return bytes_in_use_; }
  /// Bytes of the chunks held: blocks in use, free and never used.
  [[nodiscard]] std::size_t held_bytes() const noexcept { return held_bytes_; }
  /// Chunks held, the ones set aside by a renewal included.
  [[nodiscard]] std::size_t chunks() const noexcept;

  [[nodiscard]] bool sparse() const noexcept {
    return held_bytes_ > 3 * bytes_in_use_ + kSparseSlackBytes;
  }
  /// Sets the chunks aside: blocks come from new chunks until end_renewal().
  void begin_renewal() noexcept;
  /// Whether `block`, in use, lies in a chunk set aside by begin_renewal().
  [[nodiscard]] bool is_retired(const void* block) const noexcept;
  /// Frees the chunks set aside when none of their blocks is in use any more; else keeps them,
  /// their free blocks unused until the arena dies.
  void end_renewal() noexcept;
  /// Frees every chunk; no block may be in use.
  void clear() noexcept { free_chunks(); }

 private:
  struct Chunk {
    Chunk* older;
    std::size_t bytes;  // of blocks, before this header
  };
  static bool in_chunks(const Chunk* chunk, const void* block) noexcept;
  static void free_list(Chunk* chunk) noexcept;
  void* take_free(void*& head, std::size_t size_class) noexcept;
  void* acquire_new(std::size_t size_class, bool nothrow);
  void* split_larger(std::size_t size_class) noexcept;
  void* carve(std::size_t size_class, bool nothrow);
  void keep_rest() noexcept;
  void free_chunks() noexcept;

  std::array<void*, kBlockSizeClasses> free_{};  // per size, released blocks
  Chunk* chunks_ = nullptr;                      // newest first
  Chunk* retired_ = nullptr;                     // set aside by a renewal, newest first
  std::byte* carve_ = nullptr;                   // next never-used byte of the newest chunk
  std::byte* carve_end_ = nullptr;
  std::size_t bytes_in_use_ = 0;
  std::size_t retired_in_use_ = 0;  // bytes of blocks in use in retired chunks
  std::size_t held_bytes_ = 0;
};

}  // namespace orvane::detail
