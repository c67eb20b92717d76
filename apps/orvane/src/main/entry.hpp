#pragma once

#include <cstddef>

namespace orvane {

/// The process entry: builds the runtime, runs the main task on it, shuts the runtime down and
/// turns the task's result into the exit status (0, or 1 after the "Error: " report).
int run_entry();

/// The runtime's worker count: ORVANE_WORKER_THREADS when set (a positive integer, anything
/// else is fatal), otherwise one per logical processor.
std::size_t worker_count_from_environment();

}  // namespace orvane
