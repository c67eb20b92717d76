#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::app {

/// What a benchmark run measured, and the figures derived from it.
struct BenchmarkFigures {
  std::uint32_t orders = 0;
  std::uint64_t total_trades = 0;
  std::uint64_t elapsed_whole_s = 0;      ///< the elapsed time's whole seconds
  std::uint32_t elapsed_fraction_ns = 0;  ///< and the nanoseconds past them, 0 to 999999999
  double avg_latency_ns = 0.0;
  double avg_latency_us = 0.0;
  double throughput = 0.0;  ///< orders per second
  double available_margin = 0.0;
};

/// Derives the averages and the throughput from the counts and the elapsed time. Zero orders
/// give what the divisions give: inf latencies and zero throughput, or NaN for zero time.
[[nodiscard]] BenchmarkFigures benchmark_figures(std::uint32_t orders, std::uint64_t total_trades,
                                                 std::uint64_t elapsed_ns, double available_margin);

/// The six rows of the results report, colons in column 24.
[[nodiscard]] std::vector<std::string> benchmark_report_rows(const BenchmarkFigures& figures);

/// Seeds a "NIFTY50" book with three ask levels, times `orders` one-share buys against it and
/// prints the report to standard output. Always succeeds.
void run_benchmark(std::uint32_t orders);

}  // namespace orvane::app
