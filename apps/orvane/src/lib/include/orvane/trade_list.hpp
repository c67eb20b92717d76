#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orvane/trade.hpp"

namespace orvane {

/// The fills of one submission in execution order: a contiguous sequence of Trade.
///
/// The first fill is held inline and only a second one moves the list to the heap, so the most
/// common submissions, with no fill or one, allocate nothing. A list is a plain owned value that
/// points into no book: moving it costs O(1) and never throws; copying it allocates when it holds
/// more than one fill (and for each symbol longer than 23 bytes) and may throw std::bad_alloc.
/// Reading costs O(1) per fill.
class TradeList {
 public:
  using value_type = Trade;
  using iterator = Trade*;
  using const_iterator = const Trade*;

  // User-provided on purpose: value-initialising a list (`TradeList{}`) must not zero the unbuilt
  // inline slot first, which costs a block fill on every submission.
  TradeList() noexcept {}  // NOLINT(modernize-use-equals-default)

  TradeList(const TradeList&) = default;
  TradeList& operator=(const TradeList&) = default;
  /// A moved-from list is empty: the inline fill moves out with the rest.
  TradeList(TradeList&& other) noexcept
      : first_(std::move(other.first_)), spilled_(std::move(other.spilled_)) {
    other.clear();
  }
  TradeList& operator=(TradeList&& other) noexcept {
    if (this != &other) {
      first_ = std::move(other.first_);
      spilled_ = std::move(other.spilled_);
      other.clear();
    }
    return *this;
  }
  ~TradeList() = default;

  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] std::size_t size() const noexcept {
    return spilled_.empty() ? static_cast<std::size_t>(first_.has_value()) : spilled_.size();
  }

  [[nodiscard]] Trade* data() noexcept {
    if (!spilled_.empty()) return spilled_.data();
    return first_ ? std::addressof(*first_) : nullptr;
  }
  [[nodiscard]] const Trade* data() const noexcept {
    if (!spilled_.empty()) return spilled_.data();
    return first_ ? std::addressof(*first_) : nullptr;
  }
  [[nodiscard]] iterator begin() noexcept { return data(); }
  [[nodiscard]] iterator end() noexcept { return data() + size(); }
  [[nodiscard]] const_iterator begin() const noexcept { return data(); }
  [[nodiscard]] const_iterator end() const noexcept { return data() + size(); }

  [[nodiscard]] Trade& operator[](std::size_t index) noexcept { return data()[index]; }
  [[nodiscard]] const Trade& operator[](std::size_t index) const noexcept { return data()[index]; }
  [[nodiscard]] const Trade& front() const noexcept { return data()[0]; }
  [[nodiscard]] const Trade& back() const noexcept { return data()[size() - 1]; }

  /// Appends a default Trade and returns it, for the caller to fill in place.
  Trade& emplace_back() {
    if (spilled_.empty()) {
      if (!first_) return first_.emplace();
      spilled_.push_back(std::move(*first_));
      first_.reset();
    }
    return spilled_.emplace_back();
  }

  friend bool operator==(const TradeList& a, const TradeList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

 private:
  void clear() noexcept {
    first_.reset();
    spilled_.clear();
  }

  // Left unbuilt until a first fill arrives, so that a submission without one pays nothing for it.
  std::optional<Trade> first_;
  std::vector<Trade> spilled_;  // every fill once there is more than one
};

}  // namespace orvane
