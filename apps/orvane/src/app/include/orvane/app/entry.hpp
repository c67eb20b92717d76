#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "orvane/app/main_task.hpp"
#include "orvane/error.hpp"

namespace orvane::app {

/// The program's main task, or one that a test hands in: it receives the argument list.
using MainTask = std::expected<void, Error> (*)(std::span<const std::string> arguments);

/// The process entry, given main's argv: builds the runtime, runs `task` on it with the argument
/// list, shuts the runtime down and turns the task's result into the exit status (0, or 1 after
/// the "Error: " report).
int run_entry(std::span<const char* const> argv, MainTask task = main_task);

/// The runtime's worker count: ORVANE_WORKER_THREADS when set (a positive integer, anything
/// else is fatal), otherwise one per logical processor.
std::size_t worker_count_from_environment();

}  // namespace orvane::app
