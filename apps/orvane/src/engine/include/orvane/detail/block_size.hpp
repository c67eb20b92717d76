#pragma once

#include <cstddef>

namespace orvane::detail {

/// The sizes of a book's storage blocks: seven classes, 64 bytes to 4 KiB in powers of two, for
/// the ladders' tree nodes and the levels' runs of orders.
inline constexpr std::size_t kBlockSizeClasses = 7;
inline constexpr std::size_t kSmallestBlockBytes = 64;

/// Bytes of a block of `size_class` (0 to kBlockSizeClasses - 1).
[[nodiscard]] constexpr std::size_t block_bytes(std::size_t size_class) noexcept {
  return kSmallestBlockBytes << size_class;
}

}  // namespace orvane::detail
