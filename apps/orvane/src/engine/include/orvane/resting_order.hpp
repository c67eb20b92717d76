#pragma once

#include <cstdint>
#include <type_traits>

namespace orvane {

/// An order while it waits in a price level. The side and the symbol are those of the ladder
/// and the book that hold it, so the record keeps only what differs from order to order, with
/// no padding: 28 bytes, which keeps a deep book's storage small and its pages few. Records sit
/// back to back in storage, aligned to 4 bytes, so an 8-byte field may lie at an address that is
/// not a multiple of 8: read and copy the fields and the record by value (the compiler warns
/// when a plain pointer takes the address of a field). The fields have no default values so that
/// a fresh storage block costs no writes until orders land in it.
struct [[gnu::packed, gnu::aligned(4)]] RestingOrder {
  std::uint64_t id;
  double price;  ///< limit price exactly as submitted
  std::int64_t timestamp;
  std::uint32_t quantity;  ///< open quantity, at least 1 between calls

  friend bool operator==(const RestingOrder&, const RestingOrder&) = default;
};
static_assert(sizeof(RestingOrder) == 28 && alignof(RestingOrder) == 4);
static_assert(std::is_trivially_copyable_v<RestingOrder>);

}  // namespace orvane
