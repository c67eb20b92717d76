#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/detail/block_pool.hpp"
#include "orvane/resting_order.hpp"

namespace orvane::detail {

/// A run of resting orders in one pool block: a 16-byte header, then the orders. A level chains
/// its runs into a queue (see PriceLevel).
struct OrderBlock {
  OrderBlock* next;
  std::uint16_t capacity;  // orders the block holds
  std::uint16_t size_class;

  /// Orders in a block of `size_class`: 1, 3, 7, 15, 31, 63, 127.
  [[nodiscard]] static constexpr std::uint16_t capacity_of(std::size_t size_class) noexcept {
    return static_cast<std::uint16_t>((BlockPool::block_bytes(size_class) - sizeof(OrderBlock)) /
                                      sizeof(RestingOrder));
  }
  [[nodiscard]] RestingOrder* orders() noexcept {
    return reinterpret_cast<RestingOrder*>(this + 1);
  }
};
static_assert(sizeof(OrderBlock) == 16);

}  // namespace orvane::detail
