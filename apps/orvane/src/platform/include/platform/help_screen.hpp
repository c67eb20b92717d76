#pragma once

#include <string>
#include <string_view>

#include "platform/command_definition.hpp"
#include "platform/text_style.hpp"

namespace orvane::platform {

/// The help screen of `command`: its about text, the usage line, then the "Commands:",
/// "Arguments:" and "Options:" sections, each entry indented by two spaces with the texts of a
/// section aligned two spaces after its widest name. Ends with a single line feed.
[[nodiscard]] StyledText help_screen(const CommandDefinition& command, std::string_view usage_name);

/// The version line: the command name (not the file name), a space, the version, a line feed.
[[nodiscard]] std::string version_line(const CommandDefinition& command);

}  // namespace orvane::platform
