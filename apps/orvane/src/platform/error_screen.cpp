/*
 * Lays out a usage error whose message, tips and optional usage line arrive already composed.
 */
#include "orvane/platform/error_screen.hpp"

#include "orvane/platform/screen_style.hpp"

namespace orvane::platform {

StyledText error_screen(const UsageError& error) {
  StyledText screen;
  screen.append("error:", error_style);
  screen.append(" ");
  screen.append(error.message);
  // This newline and the one that opens each tip leave a blank line after the message, while
  // further tips follow on consecutive lines.
  if (!error.tips.empty()) screen.append("\n");
  for (const StyledText& tip : error.tips) {
    screen.append("\n  ");
    screen.append("tip:", valid_style);
    screen.append(" ");
    screen.append(tip);
  }
  if (error.usage) {
    screen.append("\n\n");
    screen.append("Usage:", heading_style);
    screen.append(" ");
    screen.append(*error.usage);
  }
  screen.append("\n\nFor more information, try '");
  screen.append("--help", literal_style);
  screen.append("'.\n");
  return screen;
}

}  // namespace orvane::platform
