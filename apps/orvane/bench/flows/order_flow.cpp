#include "flows/order_flow.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace orvane::flows {
namespace {

constexpr std::array<std::pair<FlowKind, std::string_view>, 11> kNames = {{
    {FlowKind::Benchmark, "benchmark"},
    {FlowKind::NearMid, "near-mid"},
    {FlowKind::WideCrossing, "wide-crossing"},
    {FlowKind::WideResting, "wide-resting"},
    {FlowKind::Sweeps, "sweeps"},
    {FlowKind::RisingTop, "rising-top"},
    {FlowKind::LongLevel, "long-level"},
    {FlowKind::Churn, "churn"},
    {FlowKind::DepthPolled, "depth-polled"},
    {FlowKind::Requote, "requote"},
    {FlowKind::ScatteredSweep, "scattered-sweep"},
}};

double price_of(std::int64_t ticks) {
  return static_cast<double>(ticks) / 100.0;
}

constexpr std::int64_t kSweepsBackgroundGap = 200;  // ticks between the mid and the background
constexpr std::int64_t kScatteredRange = 200'000;   // ticks below the mid

}  // namespace

std::string_view flow_name(FlowKind kind) {
  return std::ranges::find(kNames, kind, &std::pair<FlowKind, std::string_view>::first)->second;
}

std::vector<std::string_view> flow_names() {
  std::vector<std::string_view> names;
  for (const auto& entry : kNames)
    names.push_back(entry.second);
  return names;
}

std::optional<FlowKind> flow_named(std::string_view name) {
  const auto* found =
      std::ranges::find(kNames, name, &std::pair<FlowKind, std::string_view>::second);
  if (found == kNames.end()) return std::nullopt;
  return found->first;
}

bool polls_depth(FlowKind kind) {
  return kind == FlowKind::DepthPolled;
}

OrderFlow::OrderFlow(FlowKind kind, std::uint64_t total, std::uint64_t seed)
    : kind_(kind), total_(total), rng_(seed) {
  switch (kind) {
    case FlowKind::WideResting:
      mid_ = 2'000'000;
      break;
    case FlowKind::Sweeps:
    case FlowKind::Requote:
      mid_ = 500'000;
      break;
    default:
      mid_ = 100'000;
      break;
  }
}

std::size_t OrderFlow::next(std::span<FlowOrder> batch) {
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(batch.size(), total_ - made_));
  for (std::size_t i = 0; i < count; ++i)
    batch[i] = make(made_++);
  return count;
}

FlowOrder OrderFlow::make(std::uint64_t n) {
  switch (kind_) {
    case FlowKind::Benchmark: {
      constexpr FlowOrder kSeeds[] = {
          {Side::Sell, 24500.5, 5000}, {Side::Sell, 24501.0, 10000}, {Side::Sell, 24502.0, 15000}};
      if (n < 3) return kSeeds[n];
      return {Side::Buy, 24500.5 + static_cast<double>((n - 3) % 3) * 0.5, 1};
    }
    case FlowKind::NearMid:
      if (n % 16 == 0) mid_ += static_cast<std::int64_t>(roll(3)) - 1;
      return near_mid(50);
    case FlowKind::DepthPolled:
      if (n % 16 == 0) mid_ += static_cast<std::int64_t>(roll(3)) - 1;
      return near_mid(500);
    case FlowKind::WideCrossing: {
      const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
      const auto ticks = 1'000'000 + static_cast<std::int64_t>(roll(100'000));
      return {side, price_of(ticks), static_cast<std::uint32_t>(1 + roll(100))};
    }
    case FlowKind::WideResting: {
      const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
      const auto distance = 1 + static_cast<std::int64_t>(roll(1'000'000));
      const std::int64_t ticks = side == Side::Buy ? mid_ - distance : mid_ + distance;
      return {side, price_of(ticks), static_cast<std::uint32_t>(1 + roll(100))};
    }
    case FlowKind::Sweeps:
      return sweeps();
    case FlowKind::RisingTop: {
      if (n + 1 == total_) {
        // Takes every bid, down to the first one.
        return {Side::Sell, price_of(mid_), static_cast<std::uint32_t>(rising_sum_)};
      }
      const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
      rising_sum_ += quantity;
      return {Side::Buy, price_of(mid_ + static_cast<std::int64_t>(n)), quantity};
    }
    case FlowKind::LongLevel: {
      // A queue of up to 10000 one-share sells, then buys that take its head in turn with sells
      // that join its tail, so it stays that long.
      const std::uint64_t depth = std::min<std::uint64_t>(total_ / 2, 10'000);
      const bool sell = n < depth || (n - depth) % 2 == 1;
      return {sell ? Side::Sell : Side::Buy, 1000.0, 1};
    }
    case FlowKind::Churn:
      return {n % 2 == 0 ? Side::Sell : Side::Buy, 1000.0, 1};
    case FlowKind::Requote:
      return requote();
    case FlowKind::ScatteredSweep:
      return scattered_sweep();
  }
  return {Side::Buy, 0.0, 0};
}

// Buys reach 10 ticks lower and sells 10 higher than an even spread, so that about half the
// orders trade and a book rests on both sides.
FlowOrder OrderFlow::near_mid(std::int64_t half_width) {
  const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
  const std::int64_t offset =
      static_cast<std::int64_t>(roll(static_cast<std::uint64_t>(2 * half_width + 1))) - half_width;
  const std::int64_t skew = side == Side::Buy ? -10 : 10;
  return {side, price_of(mid_ + offset + skew), static_cast<std::uint32_t>(1 + roll(100))};
}

// First a background of resting orders at least 200 ticks from the mid on both sides. Then
// rounds: 10-100 levels next to the mid on one side, 1-3 orders each, then one order from the
// other side for exactly their total, limited at the farthest level, which takes them all.
FlowOrder OrderFlow::sweeps() {
  const std::uint64_t background = std::min<std::uint64_t>(total_ / 10, 20'000);
  if (made_ < background) {
    const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
    const std::int64_t distance = kSweepsBackgroundGap + static_cast<std::int64_t>(roll(20'000));
    return {side, price_of(side == Side::Buy ? mid_ - distance : mid_ + distance),
            static_cast<std::uint32_t>(1 + roll(10))};
  }
  if (round_.empty()) {
    const Side resting = sweep_buys_ ? Side::Sell : Side::Buy;
    const std::int64_t direction = resting == Side::Sell ? 1 : -1;
    const auto levels = static_cast<std::int64_t>(10 + roll(91));
    std::uint32_t total = 0;
    std::vector<FlowOrder> refill;
    for (std::int64_t level = 1; level <= levels; ++level) {
      for (std::uint64_t k = 1 + roll(3); k > 0; --k) {
        const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
        refill.push_back({resting, price_of(mid_ + direction * level), quantity});
        total += quantity;
      }
    }
    const Side taker = sweep_buys_ ? Side::Buy : Side::Sell;
    round_.push_back({taker, price_of(mid_ + direction * levels), total});
    round_.insert(round_.end(), refill.rbegin(), refill.rend());
    sweep_buys_ = !sweep_buys_;
  }
  const FlowOrder order = round_.back();
  round_.pop_back();
  return order;
}

// First a background of deep levels on both sides, one order each at every tick from the mid
// plus the quoted levels (1000, or a twentieth of the flow) outward, so that the leaves beside the
// quoted range are full. Then rounds on alternate sides: that many levels quoted from the best
// price outward, each a level below the one before and above the background, then one order that
// takes them all.
FlowOrder OrderFlow::requote() {
  const auto requote_levels = static_cast<std::int64_t>(std::min<std::uint64_t>(total_ / 20, 1000));
  const std::uint64_t background = std::min<std::uint64_t>(total_ / 5, 200'000);
  if (made_ < background) {
    const Side side = made_ % 2 == 0 ? Side::Buy : Side::Sell;
    const auto distance = requote_levels + 1 + static_cast<std::int64_t>(made_ / 2);
    return {side, price_of(side == Side::Buy ? mid_ - distance : mid_ + distance),
            static_cast<std::uint32_t>(1 + roll(10))};
  }
  if (round_.empty()) {
    const Side resting = sweep_buys_ ? Side::Sell : Side::Buy;
    const std::int64_t direction = resting == Side::Sell ? 1 : -1;
    std::uint32_t total = 0;
    const Side taker = sweep_buys_ ? Side::Buy : Side::Sell;
    std::vector<FlowOrder> quotes;
    for (std::int64_t level = 1; level <= requote_levels; ++level) {
      const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
      quotes.push_back({resting, price_of(mid_ + direction * level), quantity});
      total += quantity;
    }
    round_.push_back({taker, price_of(mid_ + direction * requote_levels), total});
    round_.insert(round_.end(), quotes.rbegin(), quotes.rend());
    sweep_buys_ = !sweep_buys_;
  }
  const FlowOrder order = round_.back();
  round_.pop_back();
  return order;
}

// Rounds: 20000 bids (or a tenth of the flow) at random prices up to kScatteredRange
// ticks below the mid (so levels of one or a few orders, their storage scattered), then one sell
// that takes the best 90% of the resting levels, limited at the price of the best level it leaves
// out. The sweeps stop at that level's price, so no sell rests and the bids left grow a little
// every round.
FlowOrder OrderFlow::scattered_sweep() {
  const std::uint64_t round_orders = std::min<std::uint64_t>(total_ / 10, 20'000);
  if (made_ % (round_orders + 1) != round_orders) {
    const std::int64_t ticks = mid_ - 1 - static_cast<std::int64_t>(roll(kScatteredRange));
    const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
    bids_[ticks] += quantity;
    return {Side::Buy, price_of(ticks), quantity};
  }
  const std::size_t swept = bids_.size() - bids_.size() / 10;
  auto kept_end = bids_.end();
  std::advance(kept_end, -static_cast<std::ptrdiff_t>(swept));
  std::uint64_t total = 0;
  for (auto level = kept_end; level != bids_.end(); ++level)
    total += level->second;
  const std::int64_t limit =
      kept_end == bids_.begin() ? mid_ - 1 - kScatteredRange : std::prev(kept_end)->first + 1;
  bids_.erase(kept_end, bids_.end());
  return {Side::Sell, price_of(limit), static_cast<std::uint32_t>(total)};
}

}  // namespace orvane::flows
