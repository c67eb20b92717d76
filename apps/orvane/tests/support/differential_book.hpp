#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvane/order_book.hpp"
#include "reference_book.hpp"

namespace orvane::test_support {

/// An engine book and the reference model, fed the same submissions and compared after each.
/// Every check reports the first disagreement as text, so that the unit tests and the fuzzer
/// share one oracle.
class DifferentialBook {
 public:
  explicit DifferentialBook(std::string_view symbol) : book_(symbol) {}

  /// Submits to both and compares what the cheap checks can see: the returned order, every
  /// trade, the id counters, that the order's quantity is all accounted for, the book's
  /// invariants and its depth queries. Returns "" when everything agrees.
  [[nodiscard]] std::string submit(Side side, double price, std::uint32_t quantity);

  /// Compares every resting order, timestamps included, with the model, and checks that the
  /// open quantity is what was submitted less both sides of every fill. Costs a sort of the
  /// whole book, so callers choose how often.
  [[nodiscard]] std::string compare_resting() const;

  [[nodiscard]] const OrderBook& book() const { return book_; }
  [[nodiscard]] const ReferenceBook& model() const { return model_; }

 private:
  OrderBook book_;
  ReferenceBook model_;
  std::uint64_t submitted_quantity_ = 0;
  std::uint64_t traded_quantity_ = 0;
};

}  // namespace orvane::test_support
