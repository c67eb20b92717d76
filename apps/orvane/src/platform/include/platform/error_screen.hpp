#pragma once

#include <optional>
#include <vector>

#include "platform/text_style.hpp"

namespace orvane::platform {

/// A malformed command line: the message, suggestions for what the user may have meant, and
/// the usage line of the command in which the error occurred when that helps.
struct UsageError {
  StyledText message{};
  std::vector<StyledText> tips{};
  std::optional<StyledText> usage{};
};

/// "error: " and the message, each tip on its own "  tip: " line after a blank line, the usage
/// line after a blank line, then a blank line and the pointer to --help. Ends with a line feed.
[[nodiscard]] StyledText error_screen(const UsageError& error);

}  // namespace orvane::platform
