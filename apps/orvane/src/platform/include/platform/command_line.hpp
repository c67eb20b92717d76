#pragma once

// What the user sees when a command-line scan does not end in a match, and where it goes.

#include <optional>
#include <string>

#include "platform/command_definition.hpp"
#include "platform/command_scan.hpp"
#include "platform/console.hpp"
#include "platform/text_style.hpp"

namespace orvane::platform {

/// What the user sees when a scan does not end in a match, where it goes and how the process
/// then ends: help and version on standard output with status 0, errors on standard error
/// with status 2.
struct Screen {
  StandardStream stream = StandardStream::Output;
  StyledText text;
  int exit_status = 0;
};

/// The screen for a scan outcome, or nothing for a match.
[[nodiscard]] std::optional<Screen> screen_for(const CommandDefinition& top,
                                               const ScanOutcome& outcome);

/// The screen's text, coloured as the rule for its stream decides.
[[nodiscard]] std::string rendered(const Screen& screen);

}  // namespace orvane::platform
