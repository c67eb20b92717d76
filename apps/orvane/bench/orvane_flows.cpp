// The flow suite's driver: runs one flow through one engine in this process and prints the cost
// per order and the process's peak resident memory, or checks that both engines agree on a flow.
//
//   orvane_flows --engine orvane|plain --flow NAME --orders N [--seed S]
//   orvane_flows --verify --flow NAME --orders N [--seed S]
//
// Run each measurement in a fresh process so that its peak memory is its own.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "flow_run.hpp"

namespace {

using orvane::flows::FlowKind;
using orvane::flows::FlowOutcome;

struct Options {
  std::string engine;
  std::optional<FlowKind> flow;
  std::uint64_t orders = 0;
  std::uint64_t seed = 1;
  bool verify = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--verify") {
      options.verify = true;
    } else if (word == "--engine" && has_value) {
      options.engine = argv[++i];
    } else if (word == "--flow" && has_value) {
      options.flow = orvane::flows::flow_named(argv[++i]);
    } else if (word == "--orders" && has_value) {
      options.orders = std::strtoull(argv[++i], nullptr, 10);
    } else if (word == "--seed" && has_value) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return std::nullopt;
    }
  }
  const bool engine_known = options.engine == "orvane" || options.engine == "plain";
  if (!options.flow || options.orders == 0 || (!options.verify && !engine_known))
    return std::nullopt;
  return options;
}

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

FlowOutcome run(const Options& options, bool digests) {
  if (options.engine == "plain") {
    orvane::flows::PlainBook book("FLOWS");
    return run_flow(book, *options.flow, options.orders, options.seed, digests);
  }
  orvane::OrderBook book("FLOWS");
  return run_flow(book, *options.flow, options.orders, options.seed, digests);
}

int verify(Options options) {
  options.engine = "orvane";
  const FlowOutcome ours = run(options, true);
  options.engine = "plain";
  const FlowOutcome plain = run(options, true);
  const bool agree = ours.trades == plain.trades && ours.results_digest == plain.results_digest &&
                     ours.depth_digest == plain.depth_digest &&
                     ours.book_digest == plain.book_digest;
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
    std::fprintf(stderr,
                 "usage: orvane_flows --engine orvane|plain --flow NAME --orders N [--seed S]\n"
                 "       orvane_flows --verify --flow NAME --orders N [--seed S]\n");
    return 2;
  }
  if (options->verify) return verify(*options);
  const FlowOutcome outcome = run(*options, false);
  std::printf("flow=%s engine=%s orders=%llu ns_per_order=%.1f peak_kib=%ld trades=%llu\n",
              std::string(orvane::flows::flow_name(*options->flow)).c_str(),
              options->engine.c_str(), static_cast<unsigned long long>(options->orders),
              static_cast<double>(outcome.elapsed_ns) / static_cast<double>(options->orders),
              peak_resident_kib(), static_cast<unsigned long long>(outcome.trades));
  return 0;
}
