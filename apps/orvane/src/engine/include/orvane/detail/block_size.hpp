#pragma once

#include <cstddef>

namespace orvane::detail {

/// The sizes of a book's storage blocks, for the ladders' tree nodes and the levels' runs of
/// orders: seven classes, 64 bytes to 2 KiB in powers of two, then 4032 bytes (63 cache lines, so
/// that sixteen of them fill a 64 KiB slab beside its 64-byte header; a block of 4 KiB would
/// leave a sixteenth of the slab to the header).
inline constexpr std::size_t kBlockSizeClasses = 7;
inline constexpr std::size_t kSmallestBlockBytes = 64;
inline constexpr std::size_t kLargestBlockBytes = 4032;

/// Bytes of a block of `size_class` (0 to kBlockSizeClasses - 1).
[[nodiscard]] constexpr std::size_t block_bytes(std::size_t size_class) noexcept {
  return size_class + 1 < kBlockSizeClasses ? kSmallestBlockBytes << size_class
                                            : kLargestBlockBytes;
}

}  // namespace orvane::detail
