/*
 * Builds the names under which screens show options and positionals.
 */
#include "orvane/platform/entry_forms.hpp"

#include "orvane/platform/screen_style.hpp"

namespace orvane::platform {

StyledText display_form(const OptionDefinition& option) {
  StyledText form;
  // The long name wins: 'o' with "output" gives "--output", and "-o" appears only when the long
  // name is empty.
  form.append(
      option.long_name.empty() ? std::string{'-', option.short_name} : "--" + option.long_name,
      literal_style);
  if (!is_flag(option)) form.append(" <" + option.value_name + ">");
  return form;
}

std::string positional_form(const PositionalDefinition& positional) {
  return "[" + positional.value_name + "]" + (positional.repeats ? "..." : "");
}

}  // namespace orvane::platform
