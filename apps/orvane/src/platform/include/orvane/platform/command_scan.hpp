#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "orvane/platform/command_definition.hpp"
#include "orvane/platform/error_screen.hpp"

namespace orvane::platform {

/// An accepted command line: the subcommands chosen, outermost first. Every option of a command
/// on that path has stored its value, typed or default, in its destination.
struct ScanMatch {
  std::vector<std::string> subcommand_path{};
};

/// The user asked for the help screen of the command at `subcommand_path`.
struct HelpRequest {
  std::vector<std::string> subcommand_path{};
  std::string usage_name{};  // program name followed by the subcommand path
};

/// The user asked for the version line.
struct VersionRequest {};

using ScanOutcome = std::variant<ScanMatch, HelpRequest, VersionRequest, UsageError>;

/// Scans an argument list (argv[0] first) against a definition completed by
/// with_automatic_entries. Subcommand options follow the subcommand's name; a value may be
/// attached ("--name=v", "-nv", "-n=v") or be the next word, unless that word starts with "-" and
/// has two or more characters. The first help or version flag met ends the scan; so does the
/// first error. Values are stored as they are met, so after an outcome other than a match the
/// destinations may hold some of them.
[[nodiscard]] ScanOutcome scan_command_line(const CommandDefinition& top,
                                            std::span<const std::string> arguments);

}  // namespace orvane::platform
