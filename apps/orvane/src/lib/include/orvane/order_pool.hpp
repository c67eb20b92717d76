#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "orvane/resting_order.hpp"

namespace orvane {

/// A fixed-size run of resting orders; the price levels chain them into queues.
struct OrderBlock {
  static constexpr std::size_t kCapacity = 31;  // one block is just under 1 KiB

  OrderBlock* next = nullptr;
  std::array<RestingOrder, kCapacity> orders;
};

/// Storage for the blocks of one ladder. Blocks are carved in address order from memory
/// regions that double in size (large ones on transparent huge pages) and are recycled through
/// a free list, so a growing book never copies an order and touches each page once.
/// All memory goes back to the system when the pool is destroyed.
class OrderPool {
 public:
  OrderPool() = default;
  OrderPool(const OrderPool&) = delete;
  OrderPool& operator=(const OrderPool&) = delete;
  OrderPool(OrderPool&& other) noexcept;
  OrderPool& operator=(OrderPool&& other) noexcept;
  ~OrderPool();

  /// A block with `next` cleared; its orders are unspecified.
  [[nodiscard]] OrderBlock* acquire();
  void release(OrderBlock* block) noexcept;

 private:
  struct Region {
    void* base = nullptr;
    std::size_t bytes = 0;
  };

  void map_next_region();
  void unmap_all() noexcept;

  std::vector<Region> regions_;
  OrderBlock* free_list_ = nullptr;
  std::byte* cursor_ = nullptr;
  std::byte* end_ = nullptr;
};

}  // namespace orvane
