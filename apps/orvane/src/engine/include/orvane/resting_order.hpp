#pragma once

#include <cstdint>

namespace orvane {

/// An order while it waits in a price level. The side and the symbol are those of the ladder
/// and the book that hold it, so the record keeps only what differs from order to order:
/// 32 bytes, which keeps a deep book's storage small and its pages few. The fields have no
/// default values so that a fresh storage block costs no writes until orders land in it.
struct RestingOrder {
  std::uint64_t id;
  double price;  ///< limit price exactly as submitted
  std::int64_t timestamp;
  std::uint32_t quantity;  ///< open quantity, at least 1 between calls

  friend bool operator==(const RestingOrder&, const RestingOrder&) = default;
};

}  // namespace orvane
