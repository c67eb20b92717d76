#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

/// A reading of the monotonic clock.
using MonotonicInstant = std::chrono::steady_clock::time_point;

/// Reads the monotonic clock; later readings never compare earlier.
[[nodiscard]] inline MonotonicInstant monotonic_now() noexcept {
  return std::chrono::steady_clock::now();
}

/// Whole nanoseconds from `start` to `now`; 0 when `now` reads earlier than `start`.
[[nodiscard]] inline std::uint64_t elapsed_ns(MonotonicInstant start,
                                              MonotonicInstant now) noexcept {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

/// seconds * 1e9 + nanos in signed 64-bit arithmetic; 0 when either step overflows.
[[nodiscard]] std::int64_t timestamp_from_parts(std::int64_t seconds, std::int64_t nanos) noexcept;

/// The UTC wall clock as nanoseconds since the Unix epoch; 0 when that does not fit.
[[nodiscard]] std::int64_t wall_clock_timestamp_ns() noexcept;

}  // namespace orvane
