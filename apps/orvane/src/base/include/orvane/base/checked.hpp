#pragma once

#include <concepts>
#include <source_location>

#include "orvane/base/fatal.hpp"

namespace orvane::base {

/// a + b for counters and sums that must never wrap: an overflow is a fatal error.
template <std::unsigned_integral T>
[[nodiscard]] constexpr T checked_add(
    T a, T b, std::source_location where = std::source_location::current()) noexcept {
  T sum{};
  if (__builtin_add_overflow(a, b, &sum)) [[unlikely]] {
    fatal_error("attempt to add with overflow", where);
  }
  return sum;
}

}  // namespace orvane::base
