#include "platform/decimal_integer.hpp"

#include <limits>
#include <optional>

namespace orvane::platform {
namespace {

constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";

struct Magnitude {
  std::uint64_t value = 0;
  bool above_limit = false;
};

// The value of one or more ASCII digits, up to `limit`; nothing when the text is empty or holds
// anything but digits. Every character is checked, so an invalid one wins over an overflow.
std::optional<Magnitude> read_digits(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  Magnitude magnitude;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude.above_limit) continue;
    if (magnitude.value > (limit - digit) / 10) {
      magnitude.above_limit = true;
    } else {
      magnitude.value = magnitude.value * 10 + digit;
    }
  }
  return magnitude;
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_unsigned_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmpty);
  const auto magnitude = read_digits(text, std::numeric_limits<std::uint64_t>::max());
  if (!magnitude) return std::unexpected(kInvalidDigit);
  if (magnitude->above_limit) return std::unexpected(kTooLarge);
  return magnitude->value;
}

std::expected<std::int64_t, std::string> parse_signed_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmpty);
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  // The most negative value has no positive counterpart: its magnitude is one above the maximum.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto magnitude = read_digits(text, negative ? kMax + 1 : kMax);
  if (!magnitude) return std::unexpected(kInvalidDigit);
  if (magnitude->above_limit) return std::unexpected(negative ? kTooSmall : kTooLarge);
  return negative ? static_cast<std::int64_t>(0 - magnitude->value)
                  : static_cast<std::int64_t>(magnitude->value);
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
