#pragma once

#include <cstdint>

namespace orvane {

/// Runs the benchmark with the given number of orders and prints its report. Always succeeds.
void run_benchmark(std::uint32_t orders);

}  // namespace orvane
