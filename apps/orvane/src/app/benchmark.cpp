/*
 * Seeds an order book with sells, submits one-share buys against it in a timed loop, and turns the
 * trade count and the elapsed nanoseconds into a printed report. The loop only adds up trades and
 * hands back the elapsed time, so the figures are derived and the text is formatted after the
 * clock has stopped. Deriving the figures and building the rows print nothing themselves;
 * run_benchmark ties the steps together and does the output.
 */
#include "orvane/app/benchmark.hpp"

#include <chrono>

#include "orvane/app/compact_duration.hpp"
#include "orvane/app/output.hpp"
#include "orvane/base/checked.hpp"
#include "orvane/base/clock.hpp"
#include "orvane/base/number_format.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"

namespace orvane::app {
namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// The measured region: nothing else belongs between the two clock reads.
std::uint64_t timed_loop(OrderBook& book, std::uint32_t orders, std::uint64_t& total_trades) {
  const base::MonotonicInstant start = base::monotonic_now();
  for (std::uint32_t i = 0; i < orders; ++i) {
    // The limit cycles through 24500.5, 24501.0 and 24501.5. Multiples of 0.5 of this size are
    // exact in a double, so the first two equal the seeded ask prices with no rounding difference.
    const double price = 24500.5 + static_cast<double>(i % 3) * 0.5;
    const SubmitResult result = book.submit_order(Side::Buy, price, 1);
    // Each result carries a list of trades, so the list sizes are summed instead of counting
    // orders.
    total_trades =
        base::checked_add(total_trades, static_cast<std::uint64_t>(result.trades.size()));
  }
  const base::MonotonicInstant end = base::monotonic_now();
  return base::elapsed_ns(start, end);
}

}  // namespace

BenchmarkFigures benchmark_figures(std::uint32_t orders, std::uint64_t total_trades,
                                   std::uint64_t elapsed_ns, double available_margin) {
  BenchmarkFigures figures{
      .orders = orders,
      .total_trades = total_trades,
      .elapsed_whole_s = elapsed_ns / kNanosPerSecond,
      .elapsed_fraction_ns = static_cast<std::uint32_t>(elapsed_ns % kNanosPerSecond),
      .available_margin = available_margin};
  // seconds * 1e9 + nanos gives back elapsed_ns exactly: it came from a 64-bit nanosecond count.
  const auto total_ns = static_cast<double>(elapsed_ns);
  // For example, 100000 orders in 50000000 ns give 500 ns or 0.5 us per order, and with 0.05 s
  // elapsed a throughput of 2000000 orders per second.
  figures.avg_latency_ns = total_ns / static_cast<double>(orders);
  figures.avg_latency_us = figures.avg_latency_ns / 1000.0;
  const double elapsed_s = static_cast<double>(figures.elapsed_whole_s) +
                           static_cast<double>(figures.elapsed_fraction_ns) / 1e9;
  figures.throughput = static_cast<double>(orders) / elapsed_s;
  return figures;
}

std::vector<std::string> benchmark_report_rows(const BenchmarkFigures& figures) {
  std::string latency = "Average Latency/Order  : ";
  base::append_fixed(latency, figures.avg_latency_us, 3);
  latency += " us (";
  base::append_fixed(latency, figures.avg_latency_ns, 1);
  latency += " ns)";
  std::string throughput = "Throughput             : ";
  base::append_fixed(throughput, figures.throughput, 2);
  throughput += " orders/sec";
  std::string margin = "Virtual Margin Balance : INR ";
  base::append_fixed(margin, figures.available_margin, 2);
  return {
      "Total Orders Processed : " + std::to_string(figures.orders),
      "Total Trades Executed  : " + std::to_string(figures.total_trades),
      "Total Wall-Clock Time  : " +
          compact_duration(figures.elapsed_whole_s, figures.elapsed_fraction_ns),
      std::move(latency),
      std::move(throughput),
      std::move(margin),
  };
}

void run_benchmark(std::uint32_t orders) {
  print_line("[*] Initializing In-Memory Order Book for NIFTY50...");
  OrderBook book("NIFTY50");
  // The book is never given this account, so the report shows the margin that a new account starts
  // with.
  const Portfolio account;
  // The sells at or below the highest buy limit, 24501.5, add up to 15000 shares; the level at
  // 24502.0 lies above every buy of the loop.
  book.submit_order(Side::Sell, 24500.5, 5000);
  book.submit_order(Side::Sell, 24501.0, 10000);
  book.submit_order(Side::Sell, 24502.0, 15000);
  print_line("[*] Firing " + std::to_string(orders) + " match iterations...");

  std::uint64_t total_trades = 0;
  const std::uint64_t elapsed = timed_loop(book, orders, total_trades);

  const BenchmarkFigures figures =
      benchmark_figures(orders, total_trades, elapsed, account.available_margin);
  // The blank line before the header is written with it, outside the styling.
  std::string header = "\n";
  header += report_styled(">>> BENCHMARK RESULTS <<<",
                          platform::TextStyle{.bold = true, .colour = platform::Colour::Green});
  print_line(header);
  for (const std::string& row : benchmark_report_rows(figures))
    print_line(row);
}

}  // namespace orvane::app
