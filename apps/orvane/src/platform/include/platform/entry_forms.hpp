#pragma once

// How the entries of a command definition are written on the screens and in their messages.

#include <string>

#include "platform/command_definition.hpp"
#include "platform/text_style.hpp"

namespace orvane::platform {

/// An option as messages and usage lines name it: "--long <VALUE>", or "-s <VALUE>" when it has
/// no long name, without the placeholder for a flag. The name is bold, the placeholder plain;
/// render(false) gives the plain form.
[[nodiscard]] StyledText display_form(const OptionDefinition& option);

/// A positional as usage lines and help screens show it: "[NAME]", or "[NAME]..." when it
/// repeats.
[[nodiscard]] std::string positional_form(const PositionalDefinition& positional);

}  // namespace orvane::platform
