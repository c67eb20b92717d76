/*
 * Carries the process from main's argv to its exit status. Memory and fatal-error reporting are
 * set up first, then the arguments are copied into strings, and the task runs on a runtime that
 * lives only in an inner scope. The task's result is held outside that scope, so it outlives the
 * runtime and can be reported afterwards.
 */
#include "orvane/app/entry.hpp"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "orvane/app/main_task.hpp"
#include "orvane/app/output.hpp"
#include "orvane/app/quoted_value.hpp"
#include "orvane/base/fatal.hpp"
#include "orvane/platform/console.hpp"
#include "orvane/platform/process_arguments.hpp"
#include "orvane/platform/runtime.hpp"

namespace orvane::app {
namespace {

constexpr const char* kWorkerThreadsVariable = "ORVANE_WORKER_THREADS";

void out_of_memory() {
  base::fatal_memory_exhausted();
}

}  // namespace

std::size_t worker_count_from_environment() {
  const char* value = std::getenv(kWorkerThreadsVariable);
  // Only an unset variable selects the default; one that is set but empty still goes to the
  // parser.
  if (value == nullptr) return platform::default_worker_count();
  const auto count = platform::parse_worker_count(value);
  if (!count) {
    base::fatal_error(std::string(kWorkerThreadsVariable) + " must be a positive integer, got " +
                      quoted_value(value));
  }
  return *count;
}

int run_entry(std::span<const char* const> argv, MainTask task) {
  // First of all, so that every allocation after it, the argument list's too, fails with a report.
  std::set_new_handler(out_of_memory);
  base::prepare_fatal_reports();
  platform::ignore_broken_pipe_signal();
  const std::vector<std::string> arguments = platform::process_arguments(argv);

  std::expected<void, Error> result;
  {
    auto runtime = platform::Runtime::build(worker_count_from_environment());
    if (!runtime) base::fatal_error("Failed building the Runtime: " + runtime.error().message());
    // Capturing by reference is enough, since block_on hands back the task's result before
    // `arguments` goes out of scope.
    result = runtime->block_on([&] { return task(arguments); });
  }  // The workers are joined here, before anything is reported.

  if (!result) {
    print_error_report(result.error());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace orvane::app
