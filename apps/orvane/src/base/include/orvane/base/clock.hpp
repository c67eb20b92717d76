#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace orvane::base {

/// A reading of the monotonic clock.
using MonotonicInstant = std::chrono::steady_clock::time_point;

/// Ends the process with a fatal report that the named clock could not be read, with the OS
/// error `error_number`; asks for no memory. Kept out of line and cold: the clock reads stay small
/// and cheap.
[[noreturn, gnu::cold]] void clock_read_failed(const char* clock_name, int error_number) noexcept;

/// Reads the monotonic clock; later readings never compare earlier. A clock that cannot be read
/// is fatal.
[[nodiscard]] inline MonotonicInstant monotonic_now() noexcept {
  timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) [[unlikely]] {
    clock_read_failed("monotonic", errno);
  }
  return MonotonicInstant(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

/// Whole nanoseconds from `start` to `now`; 0 when `now` reads earlier than `start`.
[[nodiscard]] inline std::uint64_t elapsed_ns(MonotonicInstant start,
                                              MonotonicInstant now) noexcept {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

/// The UTC wall clock as nanoseconds since the Unix epoch; 0 when that does not fit. A clock that
/// cannot be read is fatal.
[[nodiscard]] std::int64_t wall_clock_timestamp_ns() noexcept;

}  // namespace orvane::base
