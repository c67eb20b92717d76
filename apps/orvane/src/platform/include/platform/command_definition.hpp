#pragma once

#include <any>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

/// Turns the text of an option value into a typed value, or gives the reason it cannot.
using ValueConverter = std::expected<std::any, std::string> (*)(std::string_view text);

/// An option that takes exactly one value and may be given at most once. The automatic help and
/// version flags are options without a value name, with the ids "help" and "version".
struct OptionDefinition {
  std::string id{};
  char short_name = '\0';    // '\0' when the option has no short name
  std::string long_name{};   // without the leading "--"; empty when there is none
  std::string value_name{};  // shown as <VALUE_NAME>
  std::string help{};
  std::optional<std::string> default_value{};  // converted like a typed value when absent
  ValueConverter convert = nullptr;
};

/// A positional argument, shown as [VALUE_NAME] or [VALUE_NAME]... when it repeats. Only the
/// automatic `help` subcommand takes positionals; elsewhere a stray word is a usage error.
struct PositionalDefinition {
  std::string value_name{};
  std::string help{};
  bool repeats = false;
};

/// A command with its options and subcommands, in display order. Every command gets -h/--help;
/// a command with a version gets -V/--version; a command with subcommands gets a `help`
/// subcommand listed after its own.
struct CommandDefinition {
  std::string name{};
  std::string about{};
  std::string version{};  // empty: no version flag
  std::vector<OptionDefinition> options{};
  std::vector<PositionalDefinition> positionals{};
  std::vector<CommandDefinition> subcommands{};
  // Set only on the automatic `help` subcommand: it has no help flag, and its words name the
  // subcommands whose help to show.
  bool is_help_subcommand = false;
};

inline constexpr std::string_view help_option_id = "help";
inline constexpr std::string_view version_option_id = "version";

/// The subcommands of `command` as the user sees them: its own, then the automatic `help`.
[[nodiscard]] std::vector<CommandDefinition> visible_subcommands(const CommandDefinition& command);

/// The options of `command` as the user sees them: its own, then -h/--help, then -V/--version.
[[nodiscard]] std::vector<OptionDefinition> visible_options(const CommandDefinition& command);

/// True when the option is a flag that takes no value.
[[nodiscard]] bool is_flag(const OptionDefinition& option);

/// The command reached from `top` by following the subcommand names of `path`, or nothing when
/// a name does not lead anywhere.
[[nodiscard]] std::optional<CommandDefinition> find_command(const CommandDefinition& top,
                                                            const std::vector<std::string>& path);

/// How an option is named in messages: "--long <VALUE>" (or "-s <VALUE>" without a long name).
[[nodiscard]] std::string display_form(const OptionDefinition& option);

}  // namespace orvane::platform
