#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

/// The storage of one order book, shared by both of its ladders: blocks of seven sizes, 64 bytes
/// to 4 KiB in powers of two, for the ladders' tree nodes and the levels' runs of orders.
///
/// Blocks live in 64 KiB slabs, each slab holding blocks of one size: the slab's first block
/// slot holds its header, so a block finds its slab by masking its address. Slabs are carved
/// from regions mapped from the system, each twice the size of the one before (256 KiB up to
/// 32 MiB), and a slab's blocks are handed out in address order before freed ones are reused, so
/// a growing book touches each page once and pages it has never used cost nothing.
///
/// Reuse and return, with hysteresis: a freed block goes back to its slab, and a slab with no
/// block in use becomes idle, ready for blocks of any size. Let `keep` be half the slabs in use,
/// but at least 16 (1 MiB). Idle slabs stay resident until there are more than twice `keep`;
/// then the pages of all but `keep` of them go back to the system, neighbouring slabs in one
/// call, and their address ranges stay mapped, to be reused first when the book grows again. So
/// a book whose live orders fall far below its peak returns the difference, and one that churns
/// around a steady size never maps or drops pages per order. Regions of 2 MiB and more ask for
/// transparent huge pages, which saves a growing book most of its page faults. Regions are
/// unmapped when the pool dies.
///
/// Worst case: acquire and release cost O(1) apart from a system call when a region is mapped or
/// a slab's pages are dropped. Per block, the header slot costs 1/1024 (64-byte blocks) to 1/16
/// (4 KiB blocks) of a slab.
class BlockPool {
 public:
  static constexpr std::size_t kSizeClasses = 7;
  static constexpr std::size_t kSmallestBlockBytes = 64;
  static constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
  /// Idle slabs always kept resident, whatever the number in use.
  static constexpr std::size_t kMinIdleSlabs = 16;

  /// Bytes of a block of `size_class` (0 to kSizeClasses - 1).
  [[nodiscard]] static constexpr std::size_t block_bytes(std::size_t size_class) noexcept {
    return kSmallestBlockBytes << size_class;
  }

  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  BlockPool(BlockPool&& other) noexcept;
  BlockPool& operator=(BlockPool&& other) noexcept;
  ~BlockPool();

  /// A block of block_bytes(size_class) bytes, aligned to its size; its contents are
  /// unspecified. Running out of memory is a fatal error.
  [[nodiscard]] void* acquire(std::size_t size_class);
  /// Gives back a block that acquire() of this pool returned.
  void release(void* block) noexcept;

  /// Slabs holding at least one block in use.
  [[nodiscard]] std::size_t slabs_in_use() const noexcept { return slabs_in_use_; }
  /// Slabs with no block in use whose pages are still resident.
  [[nodiscard]] std::size_t idle_slabs() const noexcept { return idle_count_; }
  /// Bytes mapped from the system, resident or not.
  [[nodiscard]] std::size_t mapped_bytes() const noexcept;

 private:
  struct Slab {
    Slab* prev;  // neighbours in the list of slabs of its size with a free block, or idle slabs
    Slab* next;
    void* free_list;       // blocks freed since they were carved
    std::uint32_t live;    // blocks in use
    std::uint32_t carved;  // blocks handed out at least once, in address order
    std::uint32_t capacity;
    std::uint32_t size_class;
  };
  struct Region {
    void* base;
    std::size_t bytes;
  };

  static Slab* slab_of(void* block) noexcept;
  Slab* open_slab(std::size_t size_class);
  void retire(Slab* slab) noexcept;
  void drop_idle(std::size_t keep) noexcept;
  void map_region();
  void unmap_all() noexcept;

  std::array<Slab*, kSizeClasses> with_room_{};  // per size, slabs with a free block
  Slab* idle_ = nullptr;
  std::size_t idle_count_ = 0;
  std::size_t slabs_in_use_ = 0;
  std::vector<std::byte*> dropped_;  // slabs whose pages went back to the system
  std::vector<Region> regions_;
  std::byte* carve_ = nullptr;  // next never-used slab of the newest region
  std::byte* carve_end_ = nullptr;
};

}  // namespace orvane
