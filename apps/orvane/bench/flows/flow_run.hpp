#pragma once

#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flows/array_engine.hpp"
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
[[nodiscard]] std::uint64_t book_digest(const ArrayBook& book);

/// The symbol of a market's `number`th book: "SYM00042".
[[nodiscard]] std::string market_symbol(std::uint64_t number);

/// The books of a flow, as an embedder simulating a market holds them: one slot per instrument,
/// indexed by FlowOrder::book, each holding a book except while one instrument's book gives way
/// to the next.
template <typename Book>
class Market {
 public:
  /// The book_count(kind) books of the flow, empty: the one book of a single-book flow has the
  /// symbol "FLOWS", the books of the others "SYM00000", "SYM00001"... in index order.
  explicit Market(FlowKind kind) : books_(book_count(kind)) {
    if (books_.size() == 1) {
      books_.front().emplace(std::string("FLOWS"));
      return;
    }
    for (std::optional<Book>& book : books_)
      book.emplace(market_symbol(listed_++));
  }

  [[nodiscard]] std::size_t size() const { return books_.size(); }
  Book& operator[](std::size_t index) { return *books_[index]; }
  const Book& operator[](std::size_t index) const { return *books_[index]; }
  /// Books made so far, the first ones included.
  [[nodiscard]] std::uint64_t listed() const { return listed_; }

  /// Destroys the book at `index`, then makes an empty one in its place with the next symbol.
  void relist(std::size_t index) {
    books_[index].reset();
    books_[index].emplace(market_symbol(listed_++));
  }

 private:
  std::vector<std::optional<Book>> books_;
  std::uint64_t listed_ = 0;
};

/// Bytes of storage the engine says the market's books hold (OrderBook::storage_bytes); 0 for
/// the plain engine, which does not say.
[[nodiscard]] std::size_t storage_bytes(const Market<OrderBook>& market);
[[nodiscard]] std::size_t storage_bytes(const Market<PlainBook>& market);

namespace detail {

template <typename Result>
void add_result(Digest& digest, const Result& result) {
  digest.add(result.order.id);
  digest.add(std::uint64_t{result.order.quantity});
  for (const auto& trade : result.trades) {
    digest.add(trade.trade_id);
    digest.add(trade.buy_order_id);
    digest.add(trade.sell_order_id);
    digest.add(trade.price);
    digest.add(std::uint64_t{trade.quantity});
  }
}

/// Feeds the flow's orders to the book that `book_for(order)` returns, which makes any change of
/// book the order asks for (so that change is timed with the orders). See run_flow.
template <typename BookFor>
FlowOutcome run_orders(BookFor&& book_for, FlowKind kind, std::uint64_t orders, std::uint64_t seed,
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
      auto& book = book_for(order);
      const auto result = book.submit_order(order.side, order.price, order.quantity);
      outcome.trades += result.trades.size();
      if (digests) add_result(results, result);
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
  return outcome;
}

/// Feeds the flow's orders as run_orders does, timing each submission alone. See run_flow_timed.
template <typename BookFor>
std::uint64_t run_orders_timed(BookFor&& book_for, FlowKind kind, std::uint64_t seed,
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
      auto& book = book_for(order);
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

}  // namespace detail

/// Runs `orders` orders of `kind` through `book`, which must be a single-book flow. With
/// `digests` every result is folded into the outcome's digests (a checking run); without, only
/// trades are counted, as `orvane benchmark` does, and the time is what the engine costs.
template <typename Book>
FlowOutcome run_flow(Book& book, FlowKind kind, std::uint64_t orders, std::uint64_t seed,
                     bool digests) {
  FlowOutcome outcome = detail::run_orders([&book](const FlowOrder&) -> Book& { return book; },
                                           kind, orders, seed, digests);
  if (digests) outcome.book_digest = book_digest(book);
  return outcome;
}

/// Runs `orders` orders of `kind` through the books of `market`, made for `kind`, as run_flow
/// does. The flow's relistings (a book destroyed and a new one made in its place) are part of
/// the timed spans, as the embedder pays for them. The book digest folds, with `digests`, the
/// resting orders of every book delisted during the run, in turn, then those of every book at
/// the end, in index order.
template <typename Book>
FlowOutcome run_flow(Market<Book>& market, FlowKind kind, std::uint64_t orders, std::uint64_t seed,
                     bool digests) {
  if (market.size() == 1) return run_flow(market[0], kind, orders, seed, digests);
  Digest books;
  const auto book_for = [&market, &books, digests](const FlowOrder& order) -> Book& {
    if (order.relist) {
      if (digests) books.add(book_digest(market[order.book]));
      market.relist(order.book);
    }
    return market[order.book];
  };
  FlowOutcome outcome = detail::run_orders(book_for, kind, orders, seed, digests);
  if (digests) {
    for (std::size_t index = 0; index < market.size(); ++index)
      books.add(book_digest(market[index]));
    outcome.book_digest = books.value();
  }
  return outcome;
}

/// Runs `orders` orders of `kind` through `book`, a single-book flow, timing each submission
/// alone: two reads of the monotonic clock around the call and the release of its result, and
/// nothing else. Writes the ns of submission i to latencies[i], which must hold `orders` entries
/// and be touched already (its page faults are not the engine's). The flow's own work, making
/// batches of orders, and the depth reads of a polled flow stay outside the timed spans.
template <typename Book>
std::uint64_t run_flow_timed(Book& book, FlowKind kind, std::uint64_t seed,
                             std::span<std::uint64_t> latencies) {
  return detail::run_orders_timed([&book](const FlowOrder&) -> Book& { return book; }, kind, seed,
                                  latencies);
}

/// Runs the flow through the books of `market` as run_flow_timed does. An order that relists
/// its book is timed in one span with the relisting: the old book's destruction and the new
/// one's making come first in the span of that order's submission.
template <typename Book>
std::uint64_t run_flow_timed(Market<Book>& market, FlowKind kind, std::uint64_t seed,
                             std::span<std::uint64_t> latencies) {
  if (market.size() == 1) return run_flow_timed(market[0], kind, seed, latencies);
  const auto book_for = [&market](const FlowOrder& order) -> Book& {
    if (order.relist) market.relist(order.book);
    return market[order.book];
  };
  return detail::run_orders_timed(book_for, kind, seed, latencies);
}

/// The median ns of two back-to-back reads of the monotonic clock: what run_flow_timed adds to
/// every latency it records.
[[nodiscard]] std::uint64_t timer_overhead_ns();

}  // namespace orvane::flows
