#include "platform/command_line.hpp"

#include <cstdlib>

#include "platform/colour_choice.hpp"
#include "platform/help_screen.hpp"

namespace orvane::platform {

std::optional<Screen> screen_for(const CommandDefinition& top, const ScanOutcome& outcome) {
  if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    // The path comes from the scan, so it always leads to a command.
    const CommandDefinition command = find_command(top, help->subcommand_path).value();
    return Screen{.stream = StandardStream::Output,
                  .text = help_screen(command, help->usage_name),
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
  return std::nullopt;
}

ScanMatch scan_or_exit(const CommandDefinition& top, std::span<const std::string> arguments) {
  ScanOutcome outcome = scan_command_line(top, arguments);
  if (auto* match = std::get_if<ScanMatch>(&outcome)) return std::move(*match);
  const Screen screen = screen_for(top, outcome).value();
  const bool colour = screen_colour(read_colour_environment(), is_terminal(screen.stream));
  // Nothing useful can be done if the screen cannot be written; the status says what happened.
  (void)write_all(screen.stream, screen.text.render(colour));
  std::exit(screen.exit_status);
}

}  // namespace orvane::platform
