/*
 * Reads the system's real-time clock and folds its seconds and nanoseconds into one signed 64-bit
 * count, ending the process if the clock cannot be read.
 */
#include "orvane/clock.hpp"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "orvane/fatal.hpp"

namespace orvane {

void clock_read_failed(const char* clock_name, int error_number) noexcept {
  fatal_error(std::string("cannot read the ") + clock_name +
              " clock: " + std::system_category().message(error_number));
}

std::int64_t timestamp_from_parts(std::int64_t seconds, std::int64_t nanos) noexcept {
  std::int64_t scaled = 0;
  std::int64_t total = 0;
  if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &scaled)) return 0;
  // 9223372036 seconds still scale without overflow, but then 854775807 nanoseconds is the most
  // that fits; one more gives 0.
  if (__builtin_add_overflow(scaled, nanos, &total)) return 0;
  return total;
}

std::int64_t wall_clock_timestamp_ns() noexcept {
  timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) [[unlikely]] {
    // Does not return, so `now` is never used unset.
    clock_read_failed("wall", errno);
  }
  return timestamp_from_parts(static_cast<std::int64_t>(now.tv_sec),
                              static_cast<std::int64_t>(now.tv_nsec));
}

}  // namespace orvane
