/*
 * Sends report text to standard output through print_text, the one place here where a failed write
 * becomes fatal. The line functions build the whole line first and pass it on in a single call.
 * Error reports take a separate path to standard error.
 */
#include "orvane/app/output.hpp"

#include <string>

#include "orvane/base/fatal.hpp"
#include "orvane/platform/colour_choice.hpp"
#include "orvane/platform/console.hpp"

namespace orvane::app {
namespace {

bool report_uses_colour() {
  // Initialised on the first call and kept, so later changes to the environment do not alter the
  // colouring midway through a report.
  static const bool colour = platform::report_colour(
      platform::read_colour_environment(), platform::is_terminal(platform::StandardStream::Output));
  return colour;
}

}  // namespace

void print_text(std::string_view text) {
  const auto written = platform::write_all(platform::StandardStream::Output, text);
  if (!written) {
    base::fatal_error("failed printing to stdout: " + written.error().message());
  }
}

void print_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  print_text(line);
}

std::string report_styled(std::string_view text, platform::TextStyle style) {
  return report_uses_colour() ? platform::apply_style(text, style) : std::string(text);
}

void print_styled_line(std::string_view text, platform::TextStyle style) {
  std::string line = report_styled(text, style);
  // Added after styling, so the line feed comes after the style's escape sequences.
  line += '\n';
  print_text(line);
}

void print_error_report(const Error& error) {
  std::string report = "Error: ";
  report += error.message;
  report += '\n';
  error.trace.append_to(report);
  (void)platform::write_all(platform::StandardStream::Error, report);
}

}  // namespace orvane::app
