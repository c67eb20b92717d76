#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "flows/order_flow.hpp"
#include "orvane/order.hpp"
#include "orvane/price.hpp"
#include "orvane/side.hpp"
#include "orvane/symbol.hpp"
#include "orvane/trade.hpp"

namespace orvane::flows {

/// What an ArrayBook must hold for one run of a flow: the lowest and highest tick of any order's
/// price, and the number of orders (every order takes a record).
struct ArrayLimits {
  Ticks lowest = 0;
  Ticks highest = 0;
  std::uint64_t orders = 0;
};

/// The limits of `orders` orders of the single-book flow `kind`, from a pass over the flow that
/// is not timed; nullopt for a flow of many books, or one whose prices span more ticks, or that
/// has more orders, than an array book holds (ArrayBook::kMostSlots, kMostOrders).
[[nodiscard]] std::optional<ArrayLimits> array_limits(FlowKind kind, std::uint64_t orders,
                                                      std::uint64_t seed);

/// The flow suite's second yardstick: a book indexed by price, the layout of the fastest
/// single-book engines for a market whose range is known. Not shipped.
///
/// A slot for every tick of a range fixed when the book is made, each slot the queue of the
/// orders resting at that tick, linked through an arena of order records indexed by order id.
/// A record is never reused: the arena holds one for every order the run will submit. The best
/// bid and ask are slot indexes; when the best level empties, the next one is found by stepping
/// over the empty ticks one by one. Both sides share the slots: a tick at or below the best bid
/// holds bids, one at or above the best ask asks. The slots and the arena are mapped whole when
/// the book is made, populated and given huge pages, so no submission faults a page in.
///
/// Same contract as OrderBook::submit_order for the flows it holds: the same results, clock
/// reads and trade records, each trade with its own copy of the symbol. The fills of a
/// submission stay valid until the next one.
class ArrayBook {
 public:
  static constexpr std::uint64_t kMostSlots = std::uint64_t{1} << 28;
  static constexpr std::uint64_t kMostOrders = (std::uint64_t{1} << 32) - 2;

  struct Result {
    Order order;
    std::span<const Trade> trades;
  };

  /// A book for a flow within `limits`. Throws std::bad_alloc when its memory cannot be mapped.
  ArrayBook(std::string_view book_symbol, const ArrayLimits& limits);
  ArrayBook(const ArrayBook&) = delete;
  ArrayBook& operator=(const ArrayBook&) = delete;
  ~ArrayBook();

  /// Matches and rests as OrderBook::submit_order does. The price and the order count must stay
  /// within the limits the book was made for.
  Result submit_order(Side side, double price, std::uint32_t quantity);

  [[nodiscard]] double best_bid() const {
    return bid_levels_ == 0 ? 0.0 : ticks_to_price(lowest_ + best_bid_);
  }
  [[nodiscard]] double best_ask() const {
    return ask_levels_ == 0 ? 0.0 : ticks_to_price(lowest_ + best_ask_);
  }
  [[nodiscard]] std::size_t total_bid_orders() const { return bid_orders_; }
  [[nodiscard]] std::size_t total_ask_orders() const { return ask_orders_; }
  [[nodiscard]] double spread() const { return best_ask() - best_bid(); }
  /// Bytes of the slots and the arena, all of them populated when the book was made.
  [[nodiscard]] std::size_t mapped_bytes() const {
    return slot_count_ * sizeof(Slot) + record_count_ * sizeof(Record);
  }

  /// Calls `visit(side, ticks, id, price, quantity)` for every resting order: the bids from the
  /// best price down, then the asks from the best price up, oldest first within a price.
  template <typename Visit>
  void for_each_resting(Visit&& visit) const {
    std::size_t left = bid_levels_;
    for (std::uint64_t at = best_bid_; left > 0; --at) {
      if (slots_[at].head == 0) continue;
      visit_level(Side::Buy, at, visit);
      --left;
    }
    left = ask_levels_;
    for (std::uint64_t at = best_ask_; left > 0; ++at) {
      if (slots_[at].head == 0) continue;
      visit_level(Side::Sell, at, visit);
      --left;
    }
  }

  Symbol symbol;

 private:
  // The queue of one tick: record indexes (order ids), 0 for none.
  struct Slot {
    std::uint32_t head;
    std::uint32_t tail;
  };
  // One order, at index id of the arena.
  struct Record {
    double price;
    std::int64_t timestamp;
    std::uint32_t quantity;
    std::uint32_t next;  // the next order of its tick, 0 for none
  };

  template <typename Visit>
  void visit_level(Side side, std::uint64_t at, Visit& visit) const {
    for (std::uint32_t id = slots_[at].head; id != 0; id = records_[id].next)
      visit(side, lowest_ + at, std::uint64_t{id}, records_[id].price, records_[id].quantity);
  }

  void rest(std::uint64_t at, std::uint32_t id, double price, std::int64_t timestamp,
            std::uint32_t quantity, bool buying);

  Ticks lowest_;
  std::uint64_t slot_count_;
  std::uint64_t record_count_;
  Slot* slots_;
  Record* records_;
  std::uint64_t best_bid_ = 0;  // slot indexes, meaningful while the side has levels
  std::uint64_t best_ask_ = 0;
  std::size_t bid_levels_ = 0;
  std::size_t ask_levels_ = 0;
  std::size_t bid_orders_ = 0;
  std::size_t ask_orders_ = 0;
  std::uint64_t next_order_id_ = 1;
  std::uint64_t next_trade_id_ = 1;
  std::vector<Trade> trades_;
};

}  // namespace orvane::flows
