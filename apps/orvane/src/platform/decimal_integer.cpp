#include "orvane/platform/decimal_integer.hpp"

#include <algorithm>
#include <limits>

namespace orvane::platform {
namespace {

constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";

// The value of one or more ASCII digits when it is at most `limit`, else the reason: `too_big`,
// or an invalid digit, which wins over an overflow anywhere in the text.
std::expected<std::uint64_t, std::string> read_digits(std::string_view digits, std::uint64_t limit,
                                                      const char* too_big) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digits.empty() || !std::ranges::all_of(digits, is_digit)) {
    return std::unexpected(kInvalidDigit);
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::unexpected(too_big);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_unsigned_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmpty);
  return read_digits(text, std::numeric_limits<std::uint64_t>::max(), kTooLarge);
}

std::expected<std::int64_t, std::string> parse_signed_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmpty);
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  // The most negative value has no positive counterpart: its magnitude is one above the maximum.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto magnitude =
      read_digits(text, negative ? kMax + 1 : kMax, negative ? kTooSmall : kTooLarge);
  if (!magnitude) return std::unexpected(magnitude.error());
  return negative ? static_cast<std::int64_t>(0 - *magnitude)
                  : static_cast<std::int64_t>(*magnitude);
}

std::expected<std::int64_t, std::string> parse_decimal_in_range(std::string_view text,
                                                                std::int64_t min,
                                                                std::int64_t max) {
  const auto value = parse_signed_decimal(text);
  if (!value) return value;
  if (*value < min || *value > max) {
    return std::unexpected(std::to_string(*value) + " is not in " + std::to_string(min) +
                           "..=" + std::to_string(max));
  }
  return value;
}

}  // namespace orvane::platform
