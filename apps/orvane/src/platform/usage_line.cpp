#include "platform/usage_line.hpp"

#include "platform/screen_style.hpp"

namespace orvane::platform {

StyledText usage_line(const CommandDefinition& command, std::string_view usage_name) {
  StyledText line;
  line.append(usage_name, literal_style);
  if (!command.options.empty()) line.append(" [OPTIONS]");
  for (const PositionalDefinition& positional : command.positionals) {
    line.append(" [" + positional.value_name + "]" + (positional.repeats ? "..." : ""));
  }
  if (!command.subcommands.empty()) line.append(" [COMMAND]");
  return line;
}

StyledText usage_line_with(std::string_view usage_name, std::span<const OptionDefinition> options) {
  StyledText line;
  line.append(usage_name, literal_style);
  for (const OptionDefinition& option : options) {
    line.append(" ");
    line.append(styled_display_form(option));
  }
  return line;
}

StyledText styled_display_form(const OptionDefinition& option) {
  StyledText form;
  form.append(
      option.long_name.empty() ? std::string{'-', option.short_name} : "--" + option.long_name,
      literal_style);
  if (!is_flag(option)) form.append(" <" + option.value_name + ">");
  return form;
}

}  // namespace orvane::platform
