/*
 * Parses the arguments before printing the banner, so a help, version or usage screen ends the
 * process with no banner above it. Of the two modes, only the paper session can hand back an
 * error.
 */
#include "orvane/app/main_task.hpp"

#include "orvane/app/banner.hpp"
#include "orvane/app/benchmark.hpp"
#include "orvane/app/paper_session.hpp"

namespace orvane::app {

std::expected<void, Error> dispatch(const Cli& cli) {
  if (cli.command) {
    if (const auto* benchmark = std::get_if<Benchmark>(&*cli.command)) {
      run_benchmark(benchmark->orders);
      return {};
    }
  }
  return run_paper_session();
}

std::expected<void, Error> main_task(std::span<const std::string> arguments) {
  const Cli cli = Cli::parse(arguments);
  print_banner();
  return dispatch(cli);
}

}  // namespace orvane::app
