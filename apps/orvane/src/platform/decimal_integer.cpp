#include "platform/decimal_integer.hpp"

namespace orvane::platform {

std::expected<std::int64_t, std::string> parse_signed_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected("cannot parse integer from empty string");
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return std::unexpected("invalid digit found in string");

  // Accumulate towards the sign so that the most negative value is representable.
  std::int64_t value = 0;
  bool overflow = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected("invalid digit found in string");
    const int digit = c - '0';
    if (overflow) continue;
    overflow = __builtin_mul_overflow(value, 10, &value) ||
               (negative ? __builtin_sub_overflow(value, digit, &value)
                         : __builtin_add_overflow(value, digit, &value));
  }
  if (overflow) {
    return std::unexpected(negative ? "number too small to fit in target type"
                                    : "number too large to fit in target type");
  }
  return value;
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
