#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/command_definition.hpp"
#include "platform/command_scan.hpp"
#include "platform/console.hpp"
#include "platform/styled_text.hpp"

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

/// Scans `arguments` (argv[0] first). Returns the match; for help, version or a usage error it
/// writes the screen, coloured as the stream allows, and ends the process with its status.
[[nodiscard]] ScanMatch scan_or_exit(const CommandDefinition& top,
                                     std::span<const std::string> arguments);

}  // namespace orvane::platform
