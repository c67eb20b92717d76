#pragma once

// The scan of an argument list against a command definition, and what it ends in: a match, a
// request for help or for the version, or a usage error that says what is wrong and where. How
// any of these reads on a screen is not decided here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "orvane/platform/command_definition.hpp"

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

/// The mistakes a command line can hold, each with the fields of UsageError it sets.
enum class UsageErrorKind : std::uint8_t {
  MissingValue,        ///< `option` was given no value
  InvalidValue,        ///< `word` is not a value of `option`, for `reason`
  RepeatedOption,      ///< `option` was given a second value, `word`
  ValueOnFlag,         ///< `word` was attached to the flag `option`
  UnknownShortOption,  ///< `word`, "-" and one character, names no option of the command
  UnknownLongOption,   ///< `word`, "--" and a name, names no option; see `similar_option`
  UnexpectedWord,      ///< `word` where the command takes no positional
  UnknownSubcommand,   ///< `word` names no subcommand; see `similar_subcommands`
};

/// A long option that an unknown one may have been meant as: one of the command in error, or one
/// of a subcommand that the user names later on the line, which the option has to follow.
struct OptionSuggestion {
  std::string subcommand{};  // empty for an option of the command in error
  std::string long_name{};   // without the leading "--"
};

/// A malformed command line: what is wrong and where, as values that do not depend on the
/// definition or the argument list outliving them.
struct UsageError {
  UsageErrorKind kind = UsageErrorKind::UnexpectedWord;
  std::string word{};         // the user's text the error is about
  OptionDefinition option{};  // the option concerned, for the value errors; else left empty
  std::string reason{};       // why `word` is not a value of `option`
  // Where: the command whose words were being scanned, by its subcommand path from the top and
  // by its name on usage lines (program name and path), and the options given to it before the
  // error, in that order.
  std::vector<std::string> subcommand_path{};
  std::string usage_name{};
  std::vector<OptionDefinition> given{};
  // What the user may have meant: subcommand names similar to `word`, least similar first, and
  // the long option most similar to it.
  std::vector<std::string> similar_subcommands{};
  std::optional<OptionSuggestion> similar_option{};
};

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
