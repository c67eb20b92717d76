#pragma once

#include <string>

namespace orvane::base {

/// Appends `value` in fixed notation with exactly `decimals` digits after the point, correctly
/// rounded from the exact double (ties to even). Any count of decimals is honoured; a negative
/// count is taken as 0. Non-finite values read "NaN", "inf", "-inf".
void append_fixed(std::string& out, double value, int decimals);

/// Appends the shortest decimal form that reads back as `value`, never with an exponent and
/// without a fraction when whole (298000, 8944.5). Non-finite values as in append_fixed.
void append_shortest(std::string& out, double value);

/// `value` as append_fixed writes it, in a new string: format_fixed(2980.125, 2) is "2980.12".
[[nodiscard]] std::string format_fixed(double value, int decimals);
/// `value` as append_shortest writes it, in a new string: format_shortest(298000.0) is "298000".
[[nodiscard]] std::string format_shortest(double value);

}  // namespace orvane::base
