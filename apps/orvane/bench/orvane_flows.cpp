// The flow suite's driver: runs one flow through one engine in this process and prints the cost
// per order, the process's peak resident memory and, at the end of the run, the storage the
// engine says its books hold and the anonymous memory the kernel says the process holds; or the
// percentiles of the submissions' latencies; or checks that both engines agree on a flow.
//
//   orvane_flows --engine orvane|plain|array --flow NAME --orders N [--seed S]
//                [--latency] [--no-huge-pages] [--reserve-bytes B]
//   orvane_flows --verify --flow NAME --orders N [--seed S]
//   orvane_flows --list
//
// --list prints the names of the flows, one a line. --latency times every submission alone;
// --no-huge-pages turns transparent huge pages off for the process, as on a machine that grants
// none. --reserve-bytes has Orvane's book make B bytes of storage ready before the clock starts
// (OrderBook::reserve_storage), as the array book maps and populates its arrays before it: a flow
// of one book only. Run each measurement in a fresh process so that its peak memory and its page
// faults are its own. The array book holds only the flows whose range of prices it can index
// (array_limits): for any other it prints why and exits with status 3.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "flows/flow_run.hpp"

namespace {

using orvane::flows::FlowKind;
using orvane::flows::FlowOutcome;
using orvane::flows::Market;

struct Options {
  std::string engine;
  std::optional<FlowKind> flow;
  std::uint64_t orders = 0;
  std::uint64_t seed = 1;
  bool verify = false;
  bool list = false;
  bool latency = false;
  bool huge_pages = true;
  std::size_t reserve_bytes = 0;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--list") {
      options.list = true;
    } else if (word == "--verify") {
      options.verify = true;
    } else if (word == "--latency") {
      options.latency = true;
    } else if (word == "--no-huge-pages") {
      options.huge_pages = false;
    } else if (word == "--engine" && has_value) {
      options.engine = argv[++i];
    } else if (word == "--flow" && has_value) {
      options.flow = orvane::flows::flow_named(argv[++i]);
    } else if (word == "--orders" && has_value) {
      options.orders = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--reserve-bytes" && has_value) {
      options.reserve_bytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--seed" && has_value) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return std::nullopt;
    }
  }
  const bool engine_known =
      options.engine == "orvane" || options.engine == "plain" || options.engine == "array";
  if (options.list) return options;
  if (!options.flow || options.orders == 0 || (!options.verify && !engine_known))
    return std::nullopt;
  if (options.reserve_bytes != 0 &&
      (options.engine != "orvane" || orvane::flows::book_count(*options.flow) != 1))
    return std::nullopt;
  return options;
}

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The process's resident anonymous memory (RssAnon in /proc/self/status), or -1 when it cannot be
// read. Read with plain system calls: a stream would bring pages of its library code into the
// peak it is read beside.
long resident_anonymous_kib() {
  const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  std::array<char, 8192> text{};
  const ssize_t size = ::read(file, text.data(), text.size() - 1);
  ::close(file);
  if (size <= 0) return -1;
  const char* field = std::strstr(text.data(), "RssAnon:");
  return field == nullptr ? -1 : std::strtol(field + 8, nullptr, 10);
}

// The latency below which a share `q` of the sorted `latencies` lie (nearest rank).
std::uint64_t percentile(const std::vector<std::uint64_t>& sorted, double q) {
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The array book's limits for the run `options` asks for, from a pass over its flow that is not
// timed; nullopt when the array book cannot hold the flow.
std::optional<orvane::flows::ArrayLimits> array_limits(const Options& options) {
  return orvane::flows::array_limits(*options.flow, options.orders, options.seed);
}

int report_latency(const Options& options) {
  std::vector<std::uint64_t> latencies(options.orders);  // zeroed: its pages are touched now
  const std::uint64_t timer_ns = orvane::flows::timer_overhead_ns();
  const long faults_before = minor_faults();
  std::uint64_t trades = 0;
  if (options.engine == "plain") {
    Market<orvane::flows::PlainBook> market(*options.flow);
    trades = run_flow_timed(market, *options.flow, options.seed, latencies);
  } else if (options.engine == "array") {
    orvane::flows::ArrayBook book("FLOWS", *array_limits(options));
    trades = run_flow_timed(book, *options.flow, options.seed, latencies);
  } else {
    Market<orvane::OrderBook> market(*options.flow);
    if (options.reserve_bytes != 0) market[0].reserve_storage(options.reserve_bytes);
    trades = run_flow_timed(market, *options.flow, options.seed, latencies);
  }
  const long faults = minor_faults() - faults_before;
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "flow=%s engine=%s orders=%llu huge_pages=%s p50=%llu p99=%llu p99.9=%llu p99.99=%llu "
      "max=%llu timer_ns=%llu minor_faults=%ld peak_kib=%ld trades=%llu\n",
      std::string(orvane::flows::flow_name(*options.flow)).c_str(), options.engine.c_str(),
      static_cast<unsigned long long>(options.orders), options.huge_pages ? "on" : "off",
      static_cast<unsigned long long>(percentile(latencies, 0.5)),
      static_cast<unsigned long long>(percentile(latencies, 0.99)),
      static_cast<unsigned long long>(percentile(latencies, 0.999)),
      static_cast<unsigned long long>(percentile(latencies, 0.9999)),
      static_cast<unsigned long long>(latencies.back()), static_cast<unsigned long long>(timer_ns),
      faults, peak_resident_kib(), static_cast<unsigned long long>(trades));
  return 0;
}

struct Run {
  FlowOutcome outcome;
  std::size_t storage_bytes = 0;  // what the engine says its books hold at the end
  long anonymous_kib = 0;         // what the kernel says the process holds then
};

template <typename Book>
Run run_engine(const Options& options, bool digests) {
  Market<Book> market(*options.flow);
  if constexpr (std::is_same_v<Book, orvane::OrderBook>) {
    if (options.reserve_bytes != 0) market[0].reserve_storage(options.reserve_bytes);
  }
  Run measured;
  measured.outcome = run_flow(market, *options.flow, options.orders, options.seed, digests);
  measured.storage_bytes = storage_bytes(market);
  measured.anonymous_kib = resident_anonymous_kib();
  return measured;
}

Run run_array(const Options& options, bool digests) {
  orvane::flows::ArrayBook book("FLOWS", *array_limits(options));
  Run measured;
  measured.outcome = run_flow(book, *options.flow, options.orders, options.seed, digests);
  measured.storage_bytes = book.mapped_bytes();
  measured.anonymous_kib = resident_anonymous_kib();
  return measured;
}

Run run(const Options& options, bool digests) {
  if (options.engine == "plain") return run_engine<orvane::flows::PlainBook>(options, digests);
  if (options.engine == "array") return run_array(options, digests);
  return run_engine<orvane::OrderBook>(options, digests);
}

int verify(Options options) {
  options.engine = "orvane";
  const FlowOutcome ours = run(options, true).outcome;
  options.engine = "plain";
  const FlowOutcome plain = run(options, true).outcome;
  const auto same = [&ours](const FlowOutcome& other) {
    return ours.trades == other.trades && ours.results_digest == other.results_digest &&
           ours.depth_digest == other.depth_digest && ours.book_digest == other.book_digest;
  };
  bool agree = same(plain);
  if (array_limits(options)) {
    options.engine = "array";
    agree = agree && same(run(options, true).outcome);
  }
  std::printf("flow=%s orders=%llu trades=%llu %s\n",
              std::string(orvane::flows::flow_name(*options.flow)).c_str(),
              static_cast<unsigned long long>(options.orders),
              static_cast<unsigned long long>(ours.trades), agree ? "agree" : "DISAGREE");
  return agree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(
        stderr,
        "usage: orvane_flows --engine orvane|plain|array --flow NAME --orders N [--seed S]\n"
        "                    [--latency] [--no-huge-pages] [--reserve-bytes B]\n"
        "       orvane_flows --verify --flow NAME --orders N [--seed S]\n"
        "       orvane_flows --list\n");
    return 2;
  }
  if (options->list) {
    for (const std::string_view name : orvane::flows::flow_names())
      std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    return 0;
  }
  if (!options->huge_pages && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::fprintf(stderr, "orvane_flows: cannot turn huge pages off: %s\n", std::strerror(errno));
    return 1;
  }
  if (options->verify) return verify(*options);
  if (options->engine == "array" && !array_limits(*options)) {
    std::fprintf(stderr, "orvane_flows: the array book cannot hold flow %s: %s\n",
                 std::string(orvane::flows::flow_name(*options->flow)).c_str(),
                 orvane::flows::book_count(*options->flow) == 1
                     ? "its range or orders are too large"
                     : "it has many books");
    return 3;
  }
  if (options->latency) return report_latency(*options);
  const Run result = run(*options, false);
  std::printf(
      "flow=%s engine=%s orders=%llu ns_per_order=%.1f peak_kib=%ld trades=%llu storage_kib=%zu "
      "rss_anon_kib=%ld\n",
      std::string(orvane::flows::flow_name(*options->flow)).c_str(), options->engine.c_str(),
      static_cast<unsigned long long>(options->orders),
      static_cast<double>(result.outcome.elapsed_ns) / static_cast<double>(options->orders),
      peak_resident_kib(), static_cast<unsigned long long>(result.outcome.trades),
      result.storage_bytes / 1024, result.anonymous_kib);
  return 0;
}
