/*
 * Picks the largest unit that the duration fills at least once and writes the rest as an exact
 * decimal fraction, using integer arithmetic only.
 */
#include "orvane/app/compact_duration.hpp"

#include <string_view>

namespace orvane::app {
namespace {

// "<whole>[.<fraction>]<unit>", the fraction written with `digits` digits less trailing zeros.
std::string with_fraction(std::uint64_t whole, std::uint64_t fraction, int digits,
                          std::string_view unit) {
  std::string text = std::to_string(whole);
  if (fraction > 0) {
    std::string decimals = std::to_string(fraction);
    // Zeros lost by to_string are put back: 12005000 ns is 12 ms and 5000, padded to "005000" and
    // trimmed to 12.005ms. The fraction must have at most `digits` digits, or the subtraction
    // wraps.
    decimals.insert(0, static_cast<std::size_t>(digits) - decimals.size(), '0');
    decimals.erase(decimals.find_last_not_of('0') + 1);
    text += '.';
    text += decimals;
  }
  text += unit;
  return text;
}

}  // namespace

std::string compact_duration(std::uint64_t whole_s, std::uint32_t fraction_ns) {
  if (whole_s > 0) return with_fraction(whole_s, fraction_ns, 9, "s");
  if (fraction_ns >= 1'000'000)
    return with_fraction(fraction_ns / 1'000'000, fraction_ns % 1'000'000, 6, "ms");
  if (fraction_ns >= 1'000)
    return with_fraction(fraction_ns / 1'000, fraction_ns % 1'000, 3, "\u00b5s");
  return std::to_string(fraction_ns) + "ns";
}

}  // namespace orvane::app
