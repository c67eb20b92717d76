#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "orvane/side.hpp"

namespace orvane::flows {

/// The order flows of the suite: each stresses one shape of book.
enum class FlowKind {
  Benchmark,     ///< the flow of `orvane benchmark`: one-share buys against three ask levels
  NearMid,       ///< two-sided random flow within 50 ticks of a mid price that wanders
  WideCrossing,  ///< both sides uniform over the same 100000 ticks, so orders cross and sweep
  WideResting,   ///< bids and asks uniform over 1000000 ticks either side of a mid: none crosses
  Sweeps,        ///< rounds of 10-100 levels refilled next to the mid, each taken by one order
  RisingTop,     ///< every order a new best bid, then one sell that takes them all
  LongLevel,     ///< a queue of 10000 orders at one price, filled at its head and refilled
  Churn,         ///< one-share sells and buys in turn at one price: a level made and taken
  DepthPolled,   ///< random flow 500 ticks either side of a mid, the depth read after each order
  Requote,       ///< 1000 levels quoted from the best outward over deep resting levels, then swept
  ScatteredSweep,  ///< bid levels at random prices, the best 90% of them swept, round after round
};

inline constexpr FlowKind kAllFlows[] = {
    FlowKind::Benchmark,   FlowKind::NearMid,   FlowKind::WideCrossing,   FlowKind::WideResting,
    FlowKind::Sweeps,      FlowKind::RisingTop, FlowKind::LongLevel,      FlowKind::Churn,
    FlowKind::DepthPolled, FlowKind::Requote,   FlowKind::ScatteredSweep,
};

[[nodiscard]] std::string_view flow_name(FlowKind kind);
[[nodiscard]] std::optional<FlowKind> flow_named(std::string_view name);
/// Every flow's name, in the suite's order.
[[nodiscard]] std::vector<std::string_view> flow_names();
/// Whether the depth queries are read after every submission of the flow.
[[nodiscard]] bool polls_depth(FlowKind kind);

struct FlowOrder {
  Side side;
  double price;
  std::uint32_t quantity;
};

/// Generates `total` orders of one flow, deterministically from the seed, a batch at a time so
/// that a run holds only one batch in memory.
class OrderFlow {
 public:
  OrderFlow(FlowKind kind, std::uint64_t total, std::uint64_t seed);

  /// Fills `batch` from the front with the next orders and returns how many; 0 at the end.
  std::size_t next(std::span<FlowOrder> batch);

 private:
  FlowOrder make(std::uint64_t n);
  FlowOrder near_mid(std::int64_t half_width);
  FlowOrder sweeps();
  FlowOrder requote();
  FlowOrder scattered_sweep();
  std::uint64_t roll(std::uint64_t n) { return rng_() % n; }

  FlowKind kind_;
  std::uint64_t total_;
  std::uint64_t made_ = 0;
  std::mt19937_64 rng_;
  std::int64_t mid_ = 0;          // ticks
  std::uint64_t rising_sum_ = 0;  // quantity resting in the rising-top flow
  std::vector<FlowOrder> round_;  // the rest of the current sweep round, last order first
  bool sweep_buys_ = true;
  std::map<std::int64_t, std::uint64_t> bids_;  // quantity resting per price, scattered sweeps
};

}  // namespace orvane::flows
