/*
 * Turns the outcome of a scan into the screen to show, with its stream and exit status, and
 * renders that screen as text. Help and version go to standard output with status 0, usage errors
 * to standard error with status 2.
 */
#include "orvane/platform/command_line.hpp"

#include "orvane/platform/colour_choice.hpp"
#include "orvane/platform/help_screen.hpp"

namespace orvane::platform {

std::optional<Screen> screen_for(const CommandDefinition& top, const ScanOutcome& outcome) {
  if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    // The path comes from the scan, so it always leads to a command.
    const CommandDefinition* command = find_command(top, help->subcommand_path);
    return Screen{.stream = StandardStream::Output,
                  .text = help_screen(*command, help->usage_name),
                  .exit_status = 0};
  }
  if (std::holds_alternative<VersionRequest>(outcome)) {
    StyledText text;
    text.append(version_line(top));
    return Screen{.stream = StandardStream::Output, .text = text, .exit_status = 0};
  }
  if (const auto* error = std::get_if<UsageError>(&outcome)) {
    return Screen{.stream = StandardStream::Error, .text = error_screen(*error), .exit_status = 2};
  }
  // A successful match has no screen, so callers must check before they use the result.
  return std::nullopt;
}

std::string rendered(const Screen& screen) {
  // The terminal check is made on the screen's own stream, so errors can keep their colour while
  // standard output is redirected.
  return screen.text.render(screen_colour(read_colour_environment(), is_terminal(screen.stream)));
}

}  // namespace orvane::platform
