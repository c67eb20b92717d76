#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/order_book.hpp"
#include "support/book_checks.hpp"
#include "support/reference_book.hpp"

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

  /// Like submit(), but compares only what the submission returned and the id counters: each
  /// check of the book at rest walks the whole book, which a long run of submissions into a deep
  /// book leaves to one compare_depth() at its end.
  [[nodiscard]] std::string submit_checking_result(Side side, double price, std::uint32_t quantity);

  /// Hands the model a submission that the engine has made alone, through book(), with `got` its
  /// result, and compares as submit() does.
  [[nodiscard]] std::string submit_to_model(Side side, double price, std::uint32_t quantity,
                                            const SubmitResult& got);

  /// Compares what the cheap checks of submit() see of the book at rest: its invariants, its
  /// depth queries and its id counters.
  [[nodiscard]] std::string compare_depth() const;

  /// Compares every resting order, timestamps included, with the model, and checks that the
  /// open quantity is what was submitted less both sides of every fill. Costs a sort of the
  /// whole model after each submission, so callers choose how often; further calls until the
  /// next submission reuse it.
  [[nodiscard]] std::string compare_resting() const;

  [[nodiscard]] const OrderBook& book() const { return book_; }
  /// The engine's book, for a submission that the model must not see (one that fails), or that
  /// it sees afterwards through submit_to_model().
  [[nodiscard]] OrderBook& book() { return book_; }
  [[nodiscard]] const ReferenceBook& model() const { return model_; }

  /// How the checks hold the book's storage to its bound: StorageCheck::UpkeepMayBeStarved for a
  /// test that makes allocations fail during submissions.
  void set_storage_check(StorageCheck check) { storage_check_ = check; }

 private:
  // Hands the model what the engine did and compares; the book at rest too when `with_depth`.
  std::string record(Side side, double price, std::uint32_t quantity, const SubmitResult& got,
                     bool with_depth);

  OrderBook book_;
  ReferenceBook model_;
  mutable std::optional<std::vector<RestingEntry>> model_snapshot_;  // the model's, sorted
  std::uint64_t submitted_quantity_ = 0;
  StorageCheck storage_check_ = StorageCheck::Strict;
  std::uint64_t traded_quantity_ = 0;
};

}  // namespace orvane::test_support
