#include "benchmark.hpp"

namespace orvane {

void run_benchmark(std::uint32_t /*orders*/) {}

}  // namespace orvane
