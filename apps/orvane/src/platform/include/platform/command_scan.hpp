#pragma once

#include <any>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/command_definition.hpp"
#include "platform/error_screen.hpp"

namespace orvane::platform {

/// The converted value of one option, typed or taken from its default.
struct MatchedValue {
  std::string id{};
  std::any value{};
};

/// An accepted command line: the subcommands chosen, outermost first, and the option values of
/// every command on that path.
struct ScanMatch {
  std::vector<std::string> subcommand_path{};
  std::vector<MatchedValue> values{};

  /// The value of the option with this id, or nullptr when no command on the path has it.
  [[nodiscard]] const std::any* find(std::string_view id) const;
};

/// The user asked for the help screen of the command at `subcommand_path`.
struct HelpRequest {
  std::vector<std::string> subcommand_path{};
  std::string usage_name{};  // program name followed by the subcommand path
};

/// The user asked for the version line.
struct VersionRequest {};

using ScanOutcome = std::variant<ScanMatch, HelpRequest, VersionRequest, UsageError>;

/// Scans an argument list (argv[0] first) against a command definition. Subcommand options
/// follow the subcommand's name; a value may be attached ("--name=v", "-nv", "-n=v") or be the
/// next word, unless that word starts with "-" and has two or more characters. The first help
/// or version flag met ends the scan; so does the first error.
[[nodiscard]] ScanOutcome scan_command_line(const CommandDefinition& top,
                                            std::span<const std::string> arguments);

}  // namespace orvane::platform
