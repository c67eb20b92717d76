#pragma once

#include <cstdint>
#include <string>

namespace orvane::app {

/// A duration in the shortest unit that keeps it above 1 (s, ms, µs or ns), with every digit of
/// the remainder up to the last non-zero one and no rounding: 1.5s, 2s, 12.345678ms, 40µs, 999ns.
/// The duration is `whole_s` seconds and `fraction_ns` nanoseconds, the latter below 1000000000.
[[nodiscard]] std::string compact_duration(std::uint64_t whole_s, std::uint32_t fraction_ns);

}  // namespace orvane::app
