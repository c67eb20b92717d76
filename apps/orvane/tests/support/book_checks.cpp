/*
 * Turns an order book into values a test can compare and into text that names whatever is wrong
 * with it. Snapshots flatten both sides into a list of entries, compared field by field and
 * printed readably when a test fails. The checks walk the same levels in priority order, gather
 * every fault they meet instead of stopping at the first, and compare storage use with a bound
 * worked out from the book's contents. Nothing here changes the book.
 */
#include "support/book_checks.hpp"

#include <bit>
#include <sstream>

#include "orvane/internal/storage_access.hpp"

namespace orvane::test_support {
namespace {

void append_side(std::vector<RestingEntry>& out, const Ladder& ladder, Side side) {
  for (const LadderLevel& level : ladder.by_priority()) {
    for (const RestingOrder& order : level.orders)
      out.push_back({side, level.ticks, order});
  }
}

// Returns an empty string for a sound ladder. Neighbouring levels must differ strictly, so bids at
// 101 then 100 pass, while 100 followed by 100 is reported as out of order.
std::string ladder_violation(const Ladder& ladder, Side expected_side) {
  std::ostringstream why;
  bool first = true;
  Ticks previous_ticks = 0;
  std::size_t levels = 0;
  std::size_t orders = 0;
  for (const LadderLevel& level : ladder.by_priority()) {
    if (level.orders.empty()) why << "empty level at " << level.ticks << "; ";
    if (!first) {
      const bool ordered =
          expected_side == Side::Buy ? level.ticks < previous_ticks : level.ticks > previous_ticks;
      if (!ordered)
        why << "level " << level.ticks << " out of order after " << previous_ticks << "; ";
    }
    std::size_t counted = 0;
    std::uint64_t previous_id = 0;
    for (const RestingOrder& order : level.orders) {
      if (order.quantity == 0) why << "order " << order.id << " rests with quantity 0; ";
      if (price_to_ticks(order.price) != level.ticks) {
        why << "order " << order.id << " at " << order.price << " sits in level " << level.ticks
            << "; ";
      }
      // Ids must rise within a level, which is time priority; both trackers restart with each
      // level, so ids are never compared across prices.
      if (counted > 0 && order.id <= previous_id) {
        why << "order " << order.id << " behind " << previous_id << " in level " << level.ticks
            << "; ";
      }
      previous_id = order.id;
      ++counted;
    }
    // The walk's own count is the reference here and for the ladder's total below, so a stale
    // stored count shows up.
    if (counted != level.orders.size()) why << "level " << level.ticks << " miscounts; ";
    previous_ticks = level.ticks;
    first = false;
    ++levels;
    orders += counted;
  }
  if (levels != ladder.level_count())
    why << "the ladder counts " << ladder.level_count() << " levels of " << levels << "; ";
  if (orders != ladder.order_count())
    why << "the ladder counts " << ladder.order_count() << " orders of " << orders << "; ";
  return why.str();
}

}  // namespace

// Prices are compared by their bits, so 0.0 and -0.0 count as different.
bool operator==(const RestingEntry& a, const RestingEntry& b) {
  return a.side == b.side && a.key == b.key && a.order.id == b.order.id &&
         std::bit_cast<std::uint64_t>(a.order.price) ==
             std::bit_cast<std::uint64_t>(b.order.price) &&
         a.order.timestamp == b.order.timestamp && a.order.quantity == b.order.quantity;
}

void PrintTo(const RestingEntry& entry, std::ostream* out) {
  *out << (entry.side == Side::Buy ? "bid " : "ask ") << entry.key << " #" << entry.order.id << " "
       << entry.order.quantity << " @ " << entry.order.price << " t=" << entry.order.timestamp;
}

std::vector<RestingEntry> book_snapshot(const OrderBook& book) {
  std::vector<RestingEntry> out;
  append_side(out, book.bids, Side::Buy);
  append_side(out, book.asks, Side::Sell);
  return out;
}

std::size_t storage_bound_bytes(const OrderBook& book) {
  constexpr std::size_t kNodeBytes = 2048;
  constexpr std::size_t kMostTreeHeight = 8;
  const std::size_t levels = book.bids.level_count() + book.asks.level_count();
  const std::size_t orders = book.total_bid_orders() + book.total_ask_orders();
  const std::size_t edge_nodes = 2 * (2 + 2 * kMostTreeHeight);
  // An empty book without slabs gets 36 edge nodes of 2048 bytes, 73728 in all; one level holding
  // one order adds 131 + 256.
  const std::size_t blocks = 131 * levels + 256 * orders + edge_nodes * kNodeBytes;
  if (!internal::StorageAccess::storage(book).uses_slabs()) return blocks;
  return 3 * blocks + (std::size_t{7} << 19);  // + 3.5 MiB
}

std::string book_violation(const OrderBook& book, StorageCheck check) {
  std::string why =
      ladder_violation(book.bids, Side::Buy) + ladder_violation(book.asks, Side::Sell);
  // Emptiness is tested first, so the best price is read only from sides that have one. Equal best
  // prices count as crossed.
  if (!book.bids.empty() && !book.asks.empty() &&
      book.bids.best_ticks() >= book.asks.best_ticks()) {
    why += "crossed: best bid " + std::to_string(book.bids.best_ticks()) + " >= best ask " +
           std::to_string(book.asks.best_ticks()) + "; ";
  }
  const bool upkeep_due = internal::StorageAccess::storage(book).upkeep_due();
  if (upkeep_due && check == StorageCheck::Strict) why += "storage upkeep left undone; ";
  const std::size_t bound = storage_bound_bytes(book);
  // Pending upkeep excuses an excess under either check; only Strict reports the pending upkeep
  // itself.
  if (book.storage_bytes() > bound && !upkeep_due) {
    why += "storage holds " + std::to_string(book.storage_bytes()) + " bytes, over its bound of " +
           std::to_string(bound) + "; ";
  }
  return why;
}

std::string ladder_structure_violation(const OrderBook& book) {
  using Access = internal::StorageAccess;
  return Access::structure_violation(book.bids) + Access::structure_violation(book.asks);
}

}  // namespace orvane::test_support
