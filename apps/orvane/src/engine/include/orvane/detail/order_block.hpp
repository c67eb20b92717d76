#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/detail/block_pool.hpp"
#include "orvane/resting_order.hpp"

namespace orvane::detail {

/// A run of resting orders in one pool block: a 16-byte header, then the orders. A level chains
/// its runs into a queue (see PriceLevel). The header and the orders leave up to 27 bytes of the
/// block unused, which a block on the heap does not take (bytes_of()).
struct OrderBlock {
  OrderBlock* next;
  std::uint16_t capacity;  // orders the block holds
  std::uint16_t size_class;

  /// Orders in a block of `size_class`: 1, 4, 8, 17, 36, 72, 143.
  [[nodiscard]] static constexpr std::uint16_t capacity_of(std::size_t size_class) noexcept {
    return static_cast<std::uint16_t>((BlockPool::block_bytes(size_class) - sizeof(OrderBlock)) /
                                      sizeof(RestingOrder));
  }
  /// Bytes a block of `size_class` uses: its header and its orders.
  [[nodiscard]] static constexpr std::size_t bytes_of(std::size_t size_class) noexcept {
    return sizeof(OrderBlock) + capacity_of(size_class) * sizeof(RestingOrder);
  }
  [[nodiscard]] RestingOrder* orders() noexcept {
    return reinterpret_cast<RestingOrder*>(this + 1);
  }
};
static_assert(sizeof(OrderBlock) == 16);
static_assert(OrderBlock::bytes_of(0) == 44 && OrderBlock::bytes_of(6) == 4020);

}  // namespace orvane::detail
