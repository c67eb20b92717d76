#pragma once

#include <span>
#include <string_view>

#include "platform/command_definition.hpp"
#include "platform/text_style.hpp"

namespace orvane::platform {

/// The general usage line of a command: `usage_name` (program name and subcommand path) in
/// bold, then "[OPTIONS]" when the command declares options of its own, its positionals, and
/// "[COMMAND]" when it has subcommands.
[[nodiscard]] StyledText usage_line(const CommandDefinition& command, std::string_view usage_name);

/// A usage line that lists the given options by their display form, as shown for an error that
/// involves options the user already gave.
[[nodiscard]] StyledText usage_line_with(std::string_view usage_name,
                                         std::span<const OptionDefinition* const> options);

}  // namespace orvane::platform
