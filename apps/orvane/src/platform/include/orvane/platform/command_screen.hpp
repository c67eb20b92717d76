#pragma once

// What the user sees when a command-line scan does not end in a match: the help screen, the
// version line or the error screen, and where it goes.

#include <optional>
#include <string>

#include "orvane/platform/command_definition.hpp"
#include "orvane/platform/command_scan.hpp"
#include "orvane/platform/console.hpp"
#include "orvane/platform/text_style.hpp"

namespace orvane::platform {

/// What the user sees when a scan does not end in a match, where it goes and how the process
/// then ends: help and version on standard output with status 0, errors on standard error
/// with status 2.
///
/// A help screen holds the command's about text, the usage line, then the "Commands:",
/// "Arguments:" and "Options:" sections, each entry indented by two spaces with the texts of a
/// section aligned two spaces after its widest name. The version line is the command name (not
/// the file name), a space and the version. An error screen is "error: " and the message, a tip
/// after a blank line when there is a suggestion, the usage line of the command in error after a
/// blank line for most kinds of error, then a blank line and the pointer to --help. Each ends
/// with a single line feed.
struct Screen {
  StandardStream stream = StandardStream::Output;
  StyledText text;
  int exit_status = 0;
};

/// The screen for a scan outcome of `top`, the definition that was scanned, or nothing for a
/// match.
[[nodiscard]] std::optional<Screen> screen_for(const CommandDefinition& top,
                                               const ScanOutcome& outcome);

/// The screen's text, coloured as the rule for its stream decides.
[[nodiscard]] std::string rendered(const Screen& screen);

}  // namespace orvane::platform
