#pragma once

// The program's own console output: report lines on standard output, where a lost write is fatal
// and styling follows the report's colour rule, and the "Error: " report on standard error.

#include <string>
#include <string_view>

#include "orvane/error.hpp"
#include "orvane/platform/text_style.hpp"

namespace orvane::app {

/// Writes `text` to standard output as it is, in one write. A failed write is fatal.
void print_text(std::string_view text);

/// Writes `text` and a line feed to standard output in one write. A failed write is fatal.
void print_line(std::string_view text);

/// Like print_line, but wraps `text` in the style's escape sequences when the report carries
/// colour (decided once per process, at the first styled line). A line feed at the start
/// of `text` stays inside the styling.
void print_styled_line(std::string_view text, platform::TextStyle style);

/// `text` in the style's escape sequences when the report carries colour, else as is.
[[nodiscard]] std::string report_styled(std::string_view text, platform::TextStyle style);

/// Writes "Error: ", the error's message and a line feed to standard error, followed by the
/// error's stack trace when it carries one, in one write. A failed write is ignored: the process
/// is about to end with a failure status anyway.
void print_error_report(const Error& error);

}  // namespace orvane::app
