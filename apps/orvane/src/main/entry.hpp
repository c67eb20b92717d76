#pragma once

#include <cstddef>
#include <expected>

#include "main_task.hpp"
#include "orvane/error.hpp"

namespace orvane {

/// The process entry: builds the runtime, runs `task` (the program's main task unless a test
/// hands in another) on it, shuts the runtime down and turns the task's result into the exit
/// status (0, or 1 after the "Error: " report).
int run_entry(std::expected<void, Error> (*task)() = main_task);

/// The runtime's worker count: ORVANE_WORKER_THREADS when set (a positive integer, anything
/// else is fatal), otherwise one per logical processor.
std::size_t worker_count_from_environment();

}  // namespace orvane
