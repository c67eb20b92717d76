/*
 * Checks the benchmark report in two steps: benchmark_figures turns raw counts and nanoseconds
 * into figures, and benchmark_report_rows formats those as text rows.
 */
#include "orvane/app/benchmark.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::app {
namespace {

TEST(BenchmarkReport, RowsLineUpTheirColonsAndFormatTheFigures) {
  // 12,345,678 ns over 100,000 orders is 123.45678 ns each, and 100,000 orders in 0.012345678 s is
  // about 8,100,000.66 per second.
  const BenchmarkFigures figures = benchmark_figures(100000, 15000, 12'345'678, 1000000.0);
  const std::vector<std::string> expected = {
      "Total Orders Processed : 100000",
      "Total Trades Executed  : 15000",
      "Total Wall-Clock Time  : 12.345678ms",
      "Average Latency/Order  : 0.123 us (123.5 ns)",
      "Throughput             : 8100000.66 orders/sec",
      "Virtual Margin Balance : INR 1000000.00",
  };
  const std::vector<std::string> rows = benchmark_report_rows(figures);
  EXPECT_EQ(rows, expected);
  // The longest label has 22 characters and a space follows it, which puts the colon at index 23.
  for (const std::string& row : rows)
    EXPECT_EQ(row.find(':'), 23U) << row;
}

TEST(BenchmarkReport, ElapsedSplitsIntoSecondsAndNanos) {
  const BenchmarkFigures figures = benchmark_figures(3, 3, 2'500'000'001, 1000000.0);
  EXPECT_EQ(figures.elapsed_whole_s, 2U);
  EXPECT_EQ(figures.elapsed_fraction_ns, 500'000'001U);
  EXPECT_EQ(benchmark_report_rows(figures)[2], "Total Wall-Clock Time  : 2.500000001s");
}

TEST(BenchmarkReport, ZeroOrdersPrintWhatTheDivisionsGive) {
  const std::vector<std::string> some_time =
      benchmark_report_rows(benchmark_figures(0, 0, 40, 1e6));
  // 40 ns over zero orders is infinity and zero orders over 40 ns is 0; with no time either, both
  // divisions are 0/0. Infinity prints in lower case, NaN in mixed case.
  EXPECT_EQ(some_time[3], "Average Latency/Order  : inf us (inf ns)");
  EXPECT_EQ(some_time[4], "Throughput             : 0.00 orders/sec");
  const std::vector<std::string> no_time = benchmark_report_rows(benchmark_figures(0, 0, 0, 1e6));
  EXPECT_EQ(no_time[2], "Total Wall-Clock Time  : 0ns");
  EXPECT_EQ(no_time[3], "Average Latency/Order  : NaN us (NaN ns)");
  EXPECT_EQ(no_time[4], "Throughput             : NaN orders/sec");
}

}  // namespace
}  // namespace orvane::app
