#pragma once

// An order book seen from outside for the tests and the fuzzers: its resting orders as a list, and
// its invariants as one check.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "orvane/order_book.hpp"

namespace orvane::test_support {

/// One resting order as seen from outside the book, in the order of a snapshot.
struct RestingEntry {
  Side side;
  Ticks key;
  RestingOrder order;

  /// Prices compare by bit pattern, so that an order submitted at NaN equals itself.
  friend bool operator==(const RestingEntry& a, const RestingEntry& b);
  friend void PrintTo(const RestingEntry& entry, std::ostream* out);
};

/// Every resting order: bids then asks, each side from the best level down, oldest first.
[[nodiscard]] std::vector<RestingEntry> book_snapshot(const OrderBook& book);

/// The most storage_bytes() may be for `book`, as OrderBook states it for the levels and orders
/// it holds, on the heap or in slabs.
[[nodiscard]] std::size_t storage_bound_bytes(const OrderBook& book);

/// How book_violation() holds the storage to its bound.
enum class StorageCheck : std::uint8_t {
  /// The upkeep after the last submission did its moves: the storage is within its bound and
  /// wants no more moves.
  Strict,
  /// The upkeep may have found no memory for its moves (a test that makes allocations fail):
  /// a storage that still wants moves is not held to its bound.
  UpkeepMayBeStarved,
};

/// The first broken invariant of the book, or an empty string when all hold: every level holds
/// an order, quantities are at least 1, every order's ticks are
/// its level's price, ids increase within a level, levels are strictly ordered, the ladders' level
/// and order totals match what they hold, the book is not crossed, and its storage is within its
/// bound with its upkeep done (see StorageCheck).
[[nodiscard]] std::string book_violation(const OrderBook& book,
                                         StorageCheck check = StorageCheck::Strict);

/// The first broken invariant of the ladders' own structure (Ladder's node fill, key order, leaf
/// chain, best leaf and its finger, totals), or an empty string. O(levels).
[[nodiscard]] std::string ladder_structure_violation(const OrderBook& book);

}  // namespace orvane::test_support
