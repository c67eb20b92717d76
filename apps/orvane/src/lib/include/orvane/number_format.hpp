#pragma once

#include <string>

namespace orvane {

/// Appends `value` in fixed notation with exactly `decimals` digits after the point, correctly
/// rounded from the exact double (ties to even). Non-finite values read "NaN", "inf", "-inf".
void append_fixed(std::string& out, double value, int decimals);

/// Appends the shortest decimal form that reads back as `value`, never with an exponent and
/// without a fraction when whole (298000, 8944.5). Non-finite values as in append_fixed.
void append_shortest(std::string& out, double value);

[[nodiscard]] std::string format_fixed(double value, int decimals);
[[nodiscard]] std::string format_shortest(double value);

}  // namespace orvane
