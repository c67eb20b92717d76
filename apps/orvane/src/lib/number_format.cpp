/*
 * Appends doubles to a string in plain decimal notation, without an exponent, either with a set
 * number of decimals or with the fewest digits that read back as the same value. The format
 * functions wrap the append ones for callers that want a new string.
 */
#include "orvane/number_format.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace orvane {
namespace {

// Wide enough for any double in plain notation: 309 integer digits, or 0. and 324 decimals.
constexpr std::size_t kMaxPlainDigits = 400;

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
  // The largest double needs 309 digits, a sign and a point, which leaves 121 of the 432
  // characters for decimals.
  std::array<char, kMaxPlainDigits + 32> buffer{};
  // Rounds the exact binary value: 2.675 is stored slightly below that, so two decimals give 2.67.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  out.append(buffer.data(), result.ptr);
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

}  // namespace orvane
