#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::platform {

/// Reads an unsigned 64-bit decimal integer: one or more ASCII digits and nothing else, not even
/// a sign. The error is the reason in words, as for parse_signed_decimal.
[[nodiscard]] std::expected<std::uint64_t, std::string> parse_unsigned_decimal(
    std::string_view text);

/// Reads a signed 64-bit decimal integer: an optional "+" or "-" and one or more ASCII digits,
/// nothing else. The error is the reason in words: "cannot parse integer from empty string",
/// "invalid digit found in string" (which wins over an overflow in the same text), "number too
/// large to fit in target type" or "number too small to fit in target type".
[[nodiscard]] std::expected<std::int64_t, std::string> parse_signed_decimal(std::string_view text);

/// Reads a signed decimal integer and checks that it lies in [min, max]; outside, the reason is
/// "<value> is not in <min>..=<max>" with the value in plain decimal.
[[nodiscard]] std::expected<std::int64_t, std::string> parse_decimal_in_range(std::string_view text,
                                                                              std::int64_t min,
                                                                              std::int64_t max);

}  // namespace orvane::platform
