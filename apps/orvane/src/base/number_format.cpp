#include "orvane/base/number_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace orvane::base {
namespace {

// Wide enough for any double in plain notation: 309 integer digits, or 0. and 324 decimals.
constexpr std::size_t kMaxPlainDigits = 400;

// Every finite double is exact with 1074 decimals (its finest step is 2^-1074), so any further
// decimal is a zero and needs no conversion.
constexpr int kExactDecimals = 1074;
// A sign, 309 integer digits, the point and kExactDecimals decimals.
constexpr std::size_t kMaxFixedLength = 1 + 309 + 1 + kExactDecimals;

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  const int converted = std::clamp(decimals, 0, kExactDecimals);
  std::array<char, kMaxFixedLength> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, converted);
  out.append(buffer.data(), result.ptr);
  if (decimals > converted) out.append(static_cast<std::size_t>(decimals - converted), '0');
}

void append_shortest(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  std::array<char, kMaxPlainDigits> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  out.append(buffer.data(), result.ptr);
}

std::string format_fixed(double value, int decimals) {
  std::string out;
  append_fixed(out, value, decimals);
  return out;
}

std::string format_shortest(double value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

}  // namespace orvane::base
