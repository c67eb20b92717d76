#include "support/reference_book.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orvane::test_support {
namespace {

// True when a resting order at `resting` ticks may trade with an incoming order of `side`
// limited at `limit` ticks.
bool crosses(Side side, Ticks limit, Ticks resting) {
  return side == Side::Buy ? resting <= limit : resting >= limit;
}

// True when, for an incoming order of `side`, resting ticks `a` are a better price than `b`.
bool better_for(Side side, Ticks a, Ticks b) {
  return side == Side::Buy ? a < b : a > b;
}

}  // namespace

Ticks reference_ticks(double price) {
  const double hundredfold = price * 100.0;
  // Below one half everything rounds to zero or below it, and below zero saturates to zero.
  if (std::isnan(hundredfold) || hundredfold < 0.5) return 0;
  if (hundredfold >= 18446744073709551616.0) return std::numeric_limits<Ticks>::max();
  const double whole = std::floor(hundredfold);
  const auto ticks = static_cast<Ticks>(whole);
  return hundredfold - whole >= 0.5 ? ticks + 1 : ticks;
}

double reference_price(Ticks ticks) {
  return static_cast<double>(ticks) / 100.0;
}

ReferenceBook::Result ReferenceBook::submit(Side side, double price, std::uint32_t quantity,
                                            std::int64_t timestamp) {
  const Ticks limit = reference_ticks(price);
  Result result{next_order_id_++, quantity, {}};
  while (result.remaining > 0) {
    // The counterparty: the best price on the other side within the limit; among equal prices
    // the first in the list, which is the oldest.
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < resting_.size(); ++i) {
      const ReferenceOrder& candidate = resting_[i];
      if (candidate.side == side || !crosses(side, limit, candidate.ticks)) continue;
      if (!best || better_for(side, candidate.ticks, resting_[*best].ticks)) best = i;
    }
    if (!best) break;

    ReferenceOrder& resting = resting_[*best];
    const std::uint32_t fill = std::min(resting.quantity, result.remaining);
    const bool buying = side == Side::Buy;
    result.fills.push_back({next_trade_id_++, buying ? result.id : resting.id,
                            buying ? resting.id : result.id, resting.price, fill});
    resting.quantity -= fill;
    result.remaining -= fill;
    if (resting.quantity == 0)
      resting_.erase(resting_.begin() + static_cast<std::ptrdiff_t>(*best));
  }
  if (result.remaining > 0)
    resting_.push_back({result.id, side, price, limit, timestamp, result.remaining});
  return result;
}

double ReferenceBook::best_bid() const {
  std::optional<Ticks> best;
  for (const ReferenceOrder& o : resting_) {
    if (o.side == Side::Buy && (!best || o.ticks > *best)) best = o.ticks;
  }
  return best ? reference_price(*best) : 0.0;
}

double ReferenceBook::best_ask() const {
  std::optional<Ticks> best;
  for (const ReferenceOrder& o : resting_) {
    if (o.side == Side::Sell && (!best || o.ticks < *best)) best = o.ticks;
  }
  return best ? reference_price(*best) : 0.0;
}

std::size_t ReferenceBook::order_count(Side side) const {
  return static_cast<std::size_t>(std::ranges::count(resting_, side, &ReferenceOrder::side));
}

std::uint64_t ReferenceBook::resting_quantity(Side side) const {
  std::uint64_t total = 0;
  for (const ReferenceOrder& o : resting_) {
    if (o.side == side) total += o.quantity;
  }
  return total;
}

std::vector<RestingEntry> ReferenceBook::snapshot() const {
  std::vector<ReferenceOrder> sorted = resting_;
  std::ranges::sort(sorted, [](const ReferenceOrder& a, const ReferenceOrder& b) {
    if (a.side != b.side) return a.side == Side::Buy;
    if (a.ticks != b.ticks) return a.side == Side::Buy ? a.ticks > b.ticks : a.ticks < b.ticks;
    return a.id < b.id;  // ids follow arrival
  });
  std::vector<RestingEntry> out;
  out.reserve(sorted.size());
  for (const ReferenceOrder& o : sorted)
    out.push_back({o.side, o.ticks, {o.id, o.price, o.timestamp, o.quantity}});
  return out;
}

}  // namespace orvane::test_support
