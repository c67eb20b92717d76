#pragma once

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <span>

#include "flows/order_flow.hpp"
#include "flows/plain_engine.hpp"
#include "orvane/order_book.hpp"

namespace orvane::flows {

/// What one run of a flow through one engine produced. The digests leave out what differs from
/// run to run (timestamps, latencies), so two engines that agree have equal digests.
struct FlowOutcome {
  std::uint64_t trades = 0;
  std::uint64_t elapsed_ns = 0;      // submissions and depth reads only
  std::uint64_t results_digest = 0;  // order ids, open quantities and fills of every submission
  std::uint64_t depth_digest =
      0;                          // the depth queries read after each submission, if the flow polls
  std::uint64_t book_digest = 0;  // the resting orders at the end, in priority order
};

/// Folds 64-bit words into a digest (FNV-1a over words).
class Digest {
 public:
  void add(std::uint64_t word) { value_ = (value_ ^ word) * 1099511628211ULL; }
  void add(double number) { add(std::bit_cast<std::uint64_t>(number)); }
  [[nodiscard]] std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ULL;
};

[[nodiscard]] std::uint64_t book_digest(const OrderBook& book);
[[nodiscard]] std::uint64_t book_digest(const PlainBook& book);

/// Runs `orders` orders of `kind` through `book`. With `digests` every result is folded into the
/// outcome's digests (a checking run); without, only trades are counted, as `orvane benchmark`
/// does, and the time is what the engine costs.
template <typename Book>
FlowOutcome run_flow(Book& book, FlowKind kind, std::uint64_t orders, std::uint64_t seed,
                     bool digests) {
  using Clock = std::chrono::steady_clock;
  FlowOutcome outcome;
  OrderFlow flow(kind, orders, seed);
  std::array<FlowOrder, 4096> batch;
  Digest results;
  Digest depth;
  const bool polling = polls_depth(kind);
  double depth_sink = 0.0;
  for (std::size_t count = flow.next(batch); count > 0; count = flow.next(batch)) {
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      const FlowOrder& order = batch[i];
      const auto result = book.submit_order(order.side, order.price, order.quantity);
      outcome.trades += result.trades.size();
      if (digests) {
        results.add(result.order.id);
        results.add(std::uint64_t{result.order.quantity});
        for (const auto& trade : result.trades) {
          results.add(trade.trade_id);
          results.add(trade.buy_order_id);
          results.add(trade.sell_order_id);
          results.add(trade.price);
          results.add(std::uint64_t{trade.quantity});
        }
      }
      if (polling) {
        const std::size_t bid_orders = book.total_bid_orders();
        const std::size_t ask_orders = book.total_ask_orders();
        depth_sink += book.best_bid() + book.best_ask() + book.spread() +
                      static_cast<double>(bid_orders + ask_orders);
        if (digests) {
          depth.add(std::uint64_t{bid_orders});
          depth.add(std::uint64_t{ask_orders});
          depth.add(book.best_bid());
          depth.add(book.best_ask());
          depth.add(book.spread());
        }
      }
    }
    outcome.elapsed_ns += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  }
  outcome.results_digest = results.value();
  outcome.depth_digest = depth.value() ^ (depth_sink < 0.0 ? 1U : 0U);  // keeps the reads alive
  if (digests) outcome.book_digest = book_digest(book);
  return outcome;
}

/// Runs `orders` orders of `kind` through `book` timing each submission alone: two reads of the
/// monotonic clock around the call and the release of its result, and nothing else. Writes the
/// ns of submission i to latencies[i], which must hold `orders` entries and be touched already
/// (its page faults are not the engine's). The flow's own work, making batches of orders, and the
/// depth reads of a polled flow stay outside the timed spans.
template <typename Book>
std::uint64_t run_flow_timed(Book& book, FlowKind kind, std::uint64_t seed,
                             std::span<std::uint64_t> latencies) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t trades = 0;
  OrderFlow flow(kind, latencies.size(), seed);
  std::array<FlowOrder, 4096> batch;
  const bool polling = polls_depth(kind);
  double depth_sink = 0.0;
  std::size_t made = 0;
  for (std::size_t count = flow.next(batch); count > 0; count = flow.next(batch)) {
    for (std::size_t i = 0; i < count; ++i) {
      const FlowOrder& order = batch[i];
      const Clock::time_point start = Clock::now();
      {
        const auto result = book.submit_order(order.side, order.price, order.quantity);
        trades += result.trades.size();
      }
      const Clock::time_point end = Clock::now();
      latencies[made++] = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
      if (polling) {
        depth_sink += book.best_bid() + book.best_ask() + book.spread() +
                      static_cast<double>(book.total_bid_orders() + book.total_ask_orders());
      }
    }
  }
  return trades + (depth_sink < 0.0 ? 1U : 0U);  // keeps the reads alive
}

/// The median ns of two back-to-back reads of the monotonic clock: what run_flow_timed adds to
/// every latency it records.
[[nodiscard]] std::uint64_t timer_overhead_ns();

}  // namespace orvane::flows
