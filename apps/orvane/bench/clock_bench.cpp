// The clock reads a submission must make, measured alone: the floor under submit_order.
#include <benchmark/benchmark.h>

#include "orvane/base/clock.hpp"

namespace orvane {
namespace {

// A submission that rests without trading reads the monotonic clock once and the wall clock once.
void BM_ClockReadsOfARestingSubmission(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(base::monotonic_now());
    benchmark::DoNotOptimize(base::wall_clock_timestamp_ns());
  }
}
BENCHMARK(BM_ClockReadsOfARestingSubmission);

// A submission with one fill adds one monotonic read for the trade's latency.
void BM_ClockReadsOfAOneFillSubmission(benchmark::State& state) {
  for (auto _ : state) {
    const base::MonotonicInstant start = base::monotonic_now();
    benchmark::DoNotOptimize(base::elapsed_ns(start, base::monotonic_now()));
    benchmark::DoNotOptimize(base::wall_clock_timestamp_ns());
  }
}
BENCHMARK(BM_ClockReadsOfAOneFillSubmission);

}  // namespace
}  // namespace orvane
