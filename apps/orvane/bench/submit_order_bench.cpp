// submit_order under several order flows. Each benchmark iteration is one submission, so the
// reported time is the cost per order; books are rebuilt (untimed) before they grow too large.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "orvane/order_book.hpp"

namespace orvane {
namespace {

constexpr std::uint32_t kOrdersPerBook = 1'000'000;

OrderBook benchmark_book() {
  OrderBook book("NIFTY50");
  book.submit_order(Side::Sell, 24500.5, 5000);
  book.submit_order(Side::Sell, 24501.0, 10000);
  book.submit_order(Side::Sell, 24502.0, 15000);
  return book;
}

// The flow of `orvane benchmark`: one-share buys cycling 24500.5 / 24501.0 / 24501.5 against
// three seeded ask levels; after the first 20000 orders every order rests.
void BM_BenchmarkFlow(benchmark::State& state) {
  OrderBook book = benchmark_book();
  std::uint32_t i = 0;
  for (auto _ : state) {
    if (i == kOrdersPerBook) {
      state.PauseTiming();
      book = benchmark_book();
      i = 0;
      state.ResumeTiming();
    }
    const double price = 24500.5 + static_cast<double>(i % 3) * 0.5;
    benchmark::DoNotOptimize(book.submit_order(Side::Buy, price, 1));
    ++i;
  }
}
BENCHMARK(BM_BenchmarkFlow);

struct FlowOrder {
  Side side;
  double price;
  std::uint32_t quantity;
};

// A deeper two-sided flow: prices spread over 100 ticks around a mid price, so about half of the
// orders trade (often against several resting orders) and the rest build a book of many levels.
std::vector<FlowOrder> random_flow(std::size_t count) {
  std::mt19937_64 rng(7);
  std::vector<FlowOrder> flow;
  flow.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    const Side side = rng() % 2 == 0 ? Side::Buy : Side::Sell;
    const int offset = static_cast<int>(rng() % 101) - 50;
    const double skew = side == Side::Buy ? -10.0 : 10.0;  // keep a book resting on both sides
    const double price = 1000.0 + (offset + skew) * 0.01;
    flow.push_back({side, price, static_cast<std::uint32_t>(1 + rng() % 100)});
  }
  return flow;
}

void BM_RandomFlow(benchmark::State& state) {
  const std::vector<FlowOrder> flow = random_flow(1 << 20);
  OrderBook book("RANDOM");
  std::size_t n = 0;
  for (auto _ : state) {
    if (n == flow.size()) {
      state.PauseTiming();
      book = OrderBook("RANDOM");
      n = 0;
      state.ResumeTiming();
    }
    const FlowOrder& order = flow[n++];
    benchmark::DoNotOptimize(book.submit_order(order.side, order.price, order.quantity));
  }
}
BENCHMARK(BM_RandomFlow);

// Warm steady state, no trade: a buy below the asks joins an existing bid level. The level is
// swept (untimed) every so often, so that the orders land in storage the book has used before
// rather than in fresh pages: the cost of first touching memory belongs to BM_BenchmarkFlow.
void BM_RestingSubmission(benchmark::State& state) {
  constexpr std::uint32_t kBetweenSweeps = 10'000;
  OrderBook book = benchmark_book();
  std::uint32_t resting = 0;
  for (auto _ : state) {
    if (resting == kBetweenSweeps) {
      state.PauseTiming();
      book.submit_order(Side::Sell, 24000.0, resting);
      resting = 0;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(book.submit_order(Side::Buy, 24000.0, 1));
    ++resting;
  }
}
BENCHMARK(BM_RestingSubmission);

// Warm steady state, one fill: a one-share buy against a deep ask level.
void BM_OneFillSubmission(benchmark::State& state) {
  OrderBook book("X");
  book.submit_order(Side::Sell, 100.0, 4'000'000'000U);
  for (auto _ : state) {
    benchmark::DoNotOptimize(book.submit_order(Side::Buy, 100.0, 1));
  }
}
BENCHMARK(BM_OneFillSubmission);

// A level of N one-share orders swept one fill at a time: the cost per fill must not depend on N.
void BM_SweepLongLevel(benchmark::State& state) {
  const auto length = static_cast<std::uint32_t>(state.range(0));
  OrderBook book("X");
  std::uint32_t left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      book = OrderBook("X");
      for (std::uint32_t n = 0; n < length; ++n)
        book.submit_order(Side::Sell, 100.0, 1);
      left = length;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(book.submit_order(Side::Buy, 100.0, 1));
    --left;
  }
}
BENCHMARK(BM_SweepLongLevel)->Arg(1'000)->Arg(10'000)->Arg(100'000);

// One buy taking a level of N one-share orders whole, again and again. Its trade list starts from
// the buffer the last one left while that fits the thread's spare (TradeList::kSpareBytes, whose
// largest buffer holds 32768 fills), so up to that it neither copies its fills as it grows nor
// touches fresh memory; past it each list doubles into fresh memory, copying its fills.
void BM_RepeatedSweep(benchmark::State& state) {
  const auto length = static_cast<std::uint32_t>(state.range(0));
  OrderBook book("X");
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint32_t n = 0; n < length; ++n)
      book.submit_order(Side::Sell, 100.0, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(book.submit_order(Side::Buy, 100.0, length));
  }
  state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_RepeatedSweep)->Arg(1'000)->Arg(30'000)->Arg(100'000);

}  // namespace
}  // namespace orvane
