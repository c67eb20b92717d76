#pragma once

#include <cstdint>
#include <vector>

#include "orvane/price.hpp"
#include "orvane/side.hpp"
#include "support/book_checks.hpp"

namespace orvane::test_support {

/// Price to ticks written out step by step (hundredfold, round half away from zero, saturate),
/// independently of the engine's conversion so that the two can be compared.
[[nodiscard]] Ticks reference_ticks(double price);

/// Ticks back to a price, as the depth queries report it.
[[nodiscard]] double reference_price(Ticks ticks);

/// One fill as the model produces it: a trade without the symbol and the latency.
struct ReferenceFill {
  std::uint64_t trade_id = 0;
  std::uint64_t buy_order_id = 0;
  std::uint64_t sell_order_id = 0;
  double price = 0.0;
  std::uint32_t quantity = 0;
};

struct ReferenceOrder {
  std::uint64_t id = 0;
  Side side = Side::Buy;
  double price = 0.0;
  Ticks ticks = 0;
  std::int64_t timestamp = 0;
  std::uint32_t quantity = 0;
};

/// The matching rules as plainly as they can be written: one list of resting orders of both
/// sides in arrival order, scanned in full for the best counterparty before every fill. Slow on
/// purpose; nothing is shared with the engine but the record types. The flow suite's plain book
/// (bench/flows/plain_engine.hpp) is a second one because it answers another question: how fast
/// the usual way is, so it is written with the usual containers and clocks, not for obviousness.
class ReferenceBook {
 public:
  struct Result {
    std::uint64_t id = 0;
    std::uint32_t remaining = 0;
    std::vector<ReferenceFill> fills;
  };

  /// Matches one limit order. `timestamp` is what a remainder rests with: the model keeps no
  /// clock, so the caller hands in the time the engine reported.
  Result submit(Side side, double price, std::uint32_t quantity, std::int64_t timestamp);

  [[nodiscard]] double best_bid() const;
  [[nodiscard]] double best_ask() const;
  [[nodiscard]] std::size_t order_count(Side side) const;
  /// Open quantity over all resting orders of `side`.
  [[nodiscard]] std::uint64_t resting_quantity(Side side) const;

  /// The resting orders in the order of book_snapshot: bids from the highest price, then asks
  /// from the lowest, oldest first within a price.
  [[nodiscard]] std::vector<RestingEntry> snapshot() const;

  [[nodiscard]] std::uint64_t next_order_id() const { return next_order_id_; }
  [[nodiscard]] std::uint64_t next_trade_id() const { return next_trade_id_; }

 private:
  std::vector<ReferenceOrder> resting_;  // arrival order
  std::uint64_t next_order_id_ = 1;
  std::uint64_t next_trade_id_ = 1;
};

}  // namespace orvane::test_support
