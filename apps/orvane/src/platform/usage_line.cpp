/*
 * Builds the text after "Usage:" as styled spans, either from a whole command definition or from a
 * chosen list of options. The usage name is styled as a literal, while the bracketed placeholders
 * stay plain.
 */
#include "orvane/platform/usage_line.hpp"

#include "orvane/platform/entry_forms.hpp"
#include "orvane/platform/screen_style.hpp"

namespace orvane::platform {

StyledText usage_line(const CommandDefinition& command, std::string_view usage_name) {
  StyledText line;
  line.append(usage_name, literal_style);
  if (has_value_options(command)) line.append(" [OPTIONS]");
  for (const PositionalDefinition& positional : command.positionals)
    line.append(" " + positional_form(positional));
  if (!command.subcommands.empty()) line.append(" [COMMAND]");
  return line;
}

StyledText usage_line_with(std::string_view usage_name,
                           std::span<const OptionDefinition* const> options) {
  StyledText line;
  line.append(usage_name, literal_style);
  for (const OptionDefinition* option : options) {
    // The space is a span of its own, so the option's styling does not cover it.
    line.append(" ");
    line.append(display_form(*option));
  }
  return line;
}

}  // namespace orvane::platform
