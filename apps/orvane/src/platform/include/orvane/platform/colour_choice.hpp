#pragma once

#include <optional>
#include <string>

namespace orvane::platform {

/// The environment variables that steer terminal colour; an absent value means "not set".
struct ColourEnvironment {
  std::optional<std::string> no_color{};
  std::optional<std::string> clicolor{};
  std::optional<std::string> clicolor_force{};
  std::optional<std::string> term{};
  std::optional<std::string> ci{};
};

/// Reads NO_COLOR, CLICOLOR, CLICOLOR_FORCE, TERM and CI from the process environment.
[[nodiscard]] ColourEnvironment read_colour_environment();

/// Colour for a program's report, the styled lines it prints as its own output: forced by
/// CLICOLOR_FORCE other than "0", else off under NO_COLOR (any value), else on when CLICOLOR is
/// not "0" and the stream is a terminal.
[[nodiscard]] bool report_colour(const ColourEnvironment& env, bool is_terminal);

/// Colour for command-line help and error screens, decided per stream: NO_COLOR (non-empty) wins,
/// then CLICOLOR_FORCE (non-empty), then CLICOLOR=0, then the terminal check, and a dumb
/// terminal gets colour only when CLICOLOR or CI is set.
[[nodiscard]] bool screen_colour(const ColourEnvironment& env, bool is_terminal);

}  // namespace orvane::platform
