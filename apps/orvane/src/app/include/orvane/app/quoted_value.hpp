#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::app {

/// The longest part of a value that a report quotes.
inline constexpr std::size_t kQuotedValueLimit = 64;

/// `value` in single quotes, safe to put in a one-line report on a terminal: every byte outside
/// printable ASCII is escaped ("\n", "\r", "\t", otherwise "\x1b" and the like), and so are the
/// backslash and the quote. A value longer than kQuotedValueLimit bytes is cut there and its
/// whole length is stated: 'abc...' (the first 64 of 1000 bytes).
[[nodiscard]] std::string quoted_value(std::string_view value);

}  // namespace orvane::app
