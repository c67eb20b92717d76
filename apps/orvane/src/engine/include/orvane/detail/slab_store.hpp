#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvane/detail/block_size.hpp"

namespace orvane::detail {

/// The storage of a deep book: blocks of the seven sizes (block_size.hpp) in 64 KiB slabs, each
/// slab holding blocks of one size: the slab's first 64 bytes hold its header, so a block finds
/// its slab by masking its address, and its blocks fill the rest from the slab's end
/// (blocks_per_slab()). So a block is aligned to 64 bytes, and to its size where that is a power
/// of two. BlockPool moves a book here once it outgrows the heap.
///
/// acquire() serves a size from the slab of that size that last joined the size's slabs with room
/// (opened, or given room again): a block freed there if there is one, else the slab's next
/// never-used block, in address order. When no slab of the size has room it opens one: an idle
/// slab, else one whose pages went back to the system, else the next never-used slab of the
/// newest region, and only when none is left a new region. Regions are mapped from the system,
/// each twice the size of the one before (256 KiB up to 32 MiB); the part of a region that no
/// slab has reached and no step has populated (below) costs no memory.
///
/// First touches: a fault per fresh page inside a later acquire would cost each of many
/// submissions a page fault. Instead, when a slab is carved past the populated part of its region,
/// the store populates the next step of the region at once (a quarter of the region, at most
/// 512 KiB: the system backs the range in one call, then one write per page), and a slab whose
/// pages went back to the system is populated whole when it is reused. So a growing book pays for
/// its pages in a few acquires per region, never more than one step in one acquire. The populated
/// part ahead of the slabs counts in resident_bytes(). Populating is advice: where the system
/// refuses, the pages fault in when used, as they would without it.
///
/// Huge pages: regions of 2 MiB and more ask for transparent huge pages, which saves a growing
/// book most of its page faults and TLB misses. Inside such a region the system backs memory a
/// 2 MiB page at a time, so it may hold up to the rest of the 2 MiB page around the populated
/// end beyond resident_bytes(); nowhere else does it hold more. Before pages go back to the
/// system, the 2 MiB pages around them stop asking for huge pages, so that the kernel's
/// background collapsing (khugepaged) cannot fill the given-back pages in again; those pages
/// come back as small pages when reused. That costs a mapping split at most per 2 MiB of region.
///
/// Reuse and return, with hysteresis: a freed block goes back to its slab, and a slab with no
/// block in use becomes idle, ready for blocks of any size. Let `floor` be half the most slabs
/// the store has had in use, but at least one and at most kMostFloorSlabs (1 MiB), and `keep` a
/// quarter of the slabs in use, but at least `floor`. Idle slabs stay resident until there are more
/// than twice `keep`; then the pages of all but `keep` of them go back to the system, neighbouring
/// slabs in one call, and their address ranges stay mapped, to be reused before any never-used
/// slab. So idle slabs hold at most half the bytes of the slabs in use plus 2 x `floor` slabs, and
/// a book that churns around a steady size, or swings between a few sizes, never maps or drops
/// pages per order; a book that never grew far keeps little for it.
///
/// Moving blocks: a slab only returns once every block in it is free, so removals scattered over
/// a book can leave many slabs nearly empty. sparse() says when the slabs in use hold more than
/// kSparseFactor times the bytes of the blocks in use plus `floor` slabs; the owner then
/// calls begin_moves(), which takes every slab of a size at most three quarters full (or, to
/// empty the store, every slab) off the lists that acquire() uses, moves each block for which
/// is_moving() holds into a block from try_acquire() (fixing the pointers that refer to it) and
/// releases the old one, then calls end_moves(). Afterwards each size has at most one slab under
/// three quarters full, so the slabs in use hold at most 4/3 x 16/15 (under 1.43) times the
/// bytes in use plus one slab a size: a book must give back over a quarter of what it holds
/// before the next round, which keeps the cost of the moves O(1) amortised per block given back.
/// Between begin_moves() and end_moves() no region is mapped: the moves take idle, given-back
/// and never-used slabs only, and stop short when none is left.
///
/// Bound, when the owner moves blocks whenever sparse() holds: resident bytes <= 3 x the bytes of
/// the blocks in use + 3 x `floor` slabs (at most 3 MiB) + one populate step (slabs in use: 2 x
/// in use + `floor`; idle slabs: half of that plus 2 x `floor`; populated ahead: at most
/// 512 KiB, or what reserve() made resident ahead while the slabs have not reached it), plus,
/// inside huge-page regions, up to 2 MiB that the system backs around the populated end. A region
/// is mapped only when every slab mapped is in use or idle, so mapped address space stays under
/// twice the peak of resident_bytes() plus the first region.
///
/// Running out of memory: acquire() behaves as operator new does (it calls the installed
/// new-handler while one is installed and mapping fails, else throws std::bad_alloc) and leaves
/// the store as it was; try_acquire() returns null instead. Nothing else allocates or throws.
///
/// Under AddressSanitizer, released blocks and never-used slab space are poisoned, so a block
/// read or written after its release is reported.
///
/// Worst case: acquire costs O(1) apart from a system call when a region is mapped, and an
/// acquire that carves or reuses a slab may populate up to 512 KiB (128 pages of 4 KiB: one
/// system call and a write to each page); release costs O(1), plus, when it leaves too many idle
/// slabs, O(idle slabs) to give their pages back in a few system calls; begin_moves and
/// end_moves cost O(slabs in use); contains() O(regions). Per block, the header costs 1/1024 of a
/// slab (64-byte blocks) to 1/31 (2 KiB blocks); 16 blocks of the largest size fill 64512 bytes
/// of a slab.
class SlabStore {
 public:
  static constexpr std::size_t kSizeClasses = kBlockSizeClasses;
  static constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
  /// The most idle slabs always kept resident, and the most slack of sparse(), in slabs: the
  /// `floor` of the class comment is half the peak of slabs in use, at most this.
  static constexpr std::size_t kMostFloorSlabs = 16;
  /// sparse() holds when slab bytes in use > kSparseFactor x block bytes in use + `floor` slabs.
  static constexpr std::size_t kSparseFactor = 2;

  SlabStore() = default;
  SlabStore(const SlabStore&) = delete;
  SlabStore& operator=(const SlabStore&) = delete;
  SlabStore(SlabStore&& other) noexcept;
  SlabStore& operator=(SlabStore&& other) noexcept;
  ~SlabStore();

  /// Bytes at the start of every slab that hold its header.
  static constexpr std::size_t kSlabHeaderBytes = 64;
  /// Blocks of `size_class` that a slab holds.
  [[nodiscard]] static constexpr std::size_t blocks_per_slab(std::size_t size_class) noexcept {
    return (kSlabBytes - kSlabHeaderBytes) / block_bytes(size_class);
  }

  /// A block of block_bytes(size_class) bytes, aligned as the class comment says; its contents are
  /// unspecified. Throws std::bad_alloc, the pool unchanged, when the system has no memory left
  /// and no new-handler makes some.
  [[nodiscard]] void* acquire(std::size_t size_class);
  /// Like acquire(), but null where acquire() would throw or call the new-handler.
  [[nodiscard]] void* try_acquire(std::size_t size_class) noexcept;
  /// Gives back a block that acquire() or try_acquire() of this pool returned.
  void release(void* block) noexcept;

  /// Makes `bytes` of never-used slabs resident ahead of the acquires that will take them, so
  /// that those map nothing and touch no fresh page: a store that has mapped nothing yet maps
  /// one region of at least `bytes` (rounded up to a slab, from 2 MiB to a 2 MiB page) and
  /// populates `bytes` of it; one that has populates what is left of its newest region, up to
  /// `bytes`. Acquires then carve the reserved slabs as they carve any never-used one. Behaves as
  /// acquire() when the system refuses the region, the store unchanged; populating is advice, as
  /// elsewhere.
  void reserve(std::size_t bytes);

  /// Whether the slabs in use hold far more than the blocks in use (see the class comment): a
  /// comparison of counters.
  [[nodiscard]] bool sparse() const noexcept {
    return slabs_in_use_ * kSlabBytes >
           kSparseFactor * bytes_in_use_ + floor_slabs_ * kSlabBytes + backoff_;
  }
  /// Idle slabs kept resident however few are in use, and sparse()'s slack in slabs: half the
  /// peak of slabs in use, at least 1 and at most kMostFloorSlabs.
  [[nodiscard]] std::size_t floor_slabs() const noexcept { return floor_slabs_; }
  /// Marks the blocks of sparse slabs as moving, or with `everything` the blocks of every slab:
  /// until end_moves(), acquire() and try_acquire() hand out no block of those slabs, and no
  /// region is mapped.
  void begin_moves(bool everything = false) noexcept;
  /// Whether `block`, in use, should move to a block from try_acquire().
  [[nodiscard]] static bool is_moving(const void* block) noexcept;
  /// Ends the moves: slabs that still hold blocks serve acquire() again. When the slabs are still
  /// sparse (the moves stopped for want of memory, or blocks in use were not moved) sparse()
  /// stays false until the slabs in use grow by as much again. An owner that moved blocks in from
  /// elsewhere, without begin_moves(), calls it too, for the same hold.
  void end_moves() noexcept;

  /// Slabs holding at least one block in use.
  [[nodiscard]] std::size_t slabs_in_use() const noexcept { return slabs_in_use_; }
  /// Slabs with no block in use whose pages are still resident.
  [[nodiscard]] std::size_t idle_slabs() const noexcept { return idle_count_; }
  /// Bytes of the blocks in use.
  [[nodiscard]] std::size_t bytes_in_use() const noexcept { return bytes_in_use_; }
  /// Bytes that may be resident: the slabs in use, the idle ones and the part of the newest
  /// region populated ahead of them.
  [[nodiscard]] std::size_t resident_bytes() const noexcept {
    return (slabs_in_use_ + idle_count_) * kSlabBytes + populated_ahead_bytes();
  }
  /// Bytes populated past the last slab carved from the newest region.
  [[nodiscard]] std::size_t populated_ahead_bytes() const noexcept {
    return ready_ > carve_ ? static_cast<std::size_t>(ready_ - carve_) : 0;
  }
  /// Whether `block` lies in this store's regions: O(regions).
  [[nodiscard]] bool contains(const void* block) const noexcept;
  /// Bytes mapped from the system, resident or not.
  [[nodiscard]] std::size_t mapped_bytes() const noexcept;

 private:
  // Which list a slab in use is on.
  enum class SlabList : std::uint8_t { WithRoom, Full, Moving };
  struct Slab {
    Slab* prev;  // neighbours in its list: of its size with room, full, moving; or idle slabs
    Slab* next;
    void* free_list;       // blocks freed since they were carved
    std::uint32_t live;    // blocks in use
    std::uint32_t carved;  // blocks handed out at least once, in address order
    std::uint32_t capacity;
    std::uint16_t size_class;
    SlabList list;
  };
  static_assert(sizeof(Slab) <= kSlabHeaderBytes);
  struct Region {
    void* base;
    std::size_t bytes;
  };
  using SlabLists = std::array<Slab*, kSizeClasses>;

  static Slab* slab_of(const void* block) noexcept;
  static void push(Slab*& head, Slab* slab) noexcept;
  static void unlink(Slab*& head, Slab* slab) noexcept;
  Slab*& list_of(const Slab* slab) noexcept;
  void* take_block(Slab* slab) noexcept;
  std::byte* reuse_slab() noexcept;
  std::byte* carve_slab() noexcept;
  Slab* open_slab(std::size_t size_class, std::byte* base) noexcept;
  void retire(Slab* slab) noexcept;
  void drop_idle(std::size_t keep) noexcept;
  void give_back(std::byte* first, std::size_t bytes) noexcept;
  [[nodiscard]] std::size_t next_region_bytes() const noexcept;
  [[nodiscard]] bool try_map_region(std::size_t bytes) noexcept;
  void map_region(std::size_t bytes);
  void unmap_all() noexcept;

  SlabLists with_room_{};   // per size, slabs with a free block
  SlabLists full_{};        // per size, slabs without one
  Slab* moving_ = nullptr;  // slabs whose blocks are moving, of any size
  Slab* idle_ = nullptr;
  std::size_t idle_count_ = 0;
  std::size_t slabs_in_use_ = 0;
  std::size_t bytes_in_use_ = 0;
  std::size_t floor_slabs_ = 0;      // see floor_slabs()
  std::size_t backoff_ = 0;          // added to sparse()'s threshold after moves that fell short
  bool in_moves_ = false;            // between begin_moves() and end_moves(): no region is mapped
  std::vector<std::byte*> dropped_;  // slabs whose pages went back; capacity for every slab
  std::vector<Region> regions_;
  std::byte* carve_ = nullptr;  // next never-used slab of the newest region
  std::byte* carve_end_ = nullptr;
  std::byte* ready_ = nullptr;  // end of the populated part of the newest region, past carve_
};

}  // namespace orvane::detail
