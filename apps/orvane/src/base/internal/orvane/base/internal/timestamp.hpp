#pragma once

#include <cstdint>

namespace orvane::base {

/// seconds * 1e9 + nanos in signed 64-bit arithmetic; 0 when either step overflows. The wall
/// clock's reading as an order timestamp.
[[nodiscard]] std::int64_t timestamp_from_parts(std::int64_t seconds, std::int64_t nanos) noexcept;

}  // namespace orvane::base
