#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "orvane/side.hpp"

namespace orvane::flows {

struct CappedBooks;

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
  // Flows over many books in one process, as an embedder simulating a whole market holds them.
  ManyThin,  ///< 20000 books of at most 6 resting orders, each order to a book drawn uniformly
  ManyDeep,  ///< 400 books of about 100 resting orders (200 at most), drawn uniformly
  Popular,   ///< 5000 books drawn by a Zipf law, two-sided random flow near each book's own mid
  Listings,  ///< 64 books alive, each delisted after 10-50 orders and a new one listed instead
};

inline constexpr FlowKind kAllFlows[] = {
    FlowKind::Benchmark,   FlowKind::NearMid,   FlowKind::WideCrossing,   FlowKind::WideResting,
    FlowKind::Sweeps,      FlowKind::RisingTop, FlowKind::LongLevel,      FlowKind::Churn,
    FlowKind::DepthPolled, FlowKind::Requote,   FlowKind::ScatteredSweep, FlowKind::ManyThin,
    FlowKind::ManyDeep,    FlowKind::Popular,   FlowKind::Listings,
};

[[nodiscard]] std::string_view flow_name(FlowKind kind);
[[nodiscard]] std::optional<FlowKind> flow_named(std::string_view name);
/// Every flow's name, in the suite's order.
[[nodiscard]] std::vector<std::string_view> flow_names();
/// Whether the depth queries are read after every submission of the flow.
[[nodiscard]] bool polls_depth(FlowKind kind);
/// How many books the flow holds at a time, all made before its first order: 1 for the flows of
/// one book.
[[nodiscard]] std::size_t book_count(FlowKind kind);

struct FlowOrder {
  Side side;
  double price;
  std::uint32_t quantity;
  std::uint16_t book = 0;  ///< the index of the book the order goes to (below book_count)
  /// Before this order, the book at `book` is destroyed and a new one, of a new instrument and
  /// empty, made in its place (the listings flow).
  bool relist = false;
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
  FlowOrder near_mid(std::int64_t mid, std::int64_t half_width);
  FlowOrder sweeps();
  FlowOrder requote();
  FlowOrder scattered_sweep();
  FlowOrder capped(const CappedBooks& shape);
  FlowOrder popular();
  FlowOrder listings();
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

  // What the flows of many books know of each book: its mid, and what rests on each side (the
  // capped flows) or the orders left before it is delisted (listings).
  struct BookState {
    std::int64_t mid = 0;  // ticks
    std::uint32_t bid_orders = 0;
    std::uint32_t ask_orders = 0;
    std::uint64_t bid_quantity = 0;
    std::uint64_t ask_quantity = 0;
    std::uint32_t orders_left = 0;
  };
  std::vector<BookState> books_;
  std::vector<double> popularity_;  // the Zipf law's cumulative shares, by rank
};

}  // namespace orvane::flows
