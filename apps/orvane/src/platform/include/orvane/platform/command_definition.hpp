#pragma once

// A command line as data: commands, their options and positionals, and where each option's
// value goes. The program declares its own entries; with_automatic_entries adds the help and
// version entries that every definition gets, once, before the definition is scanned.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::platform {

/// Converts the text of one option value and stores the result in the option's destination, or
/// gives the reason the text is not a value of the destination's type.
using ValueStore = std::function<std::expected<void, std::string>(std::string_view text)>;

/// Binds an option to `destination`: each value is read by `convert` and, when it converts,
/// stored there. The destination must outlive every scan of the definition.
template <typename T>
[[nodiscard]] ValueStore store_into(T& destination,
                                    std::expected<T, std::string> (*convert)(std::string_view)) {
  return [&destination, convert](std::string_view text) -> std::expected<void, std::string> {
    std::expected<T, std::string> value = convert(text);
    if (!value) return std::unexpected(std::move(value.error()));
    destination = std::move(*value);
    return {};
  };
}

/// What an option does when the scan meets it.
enum class OptionRole : std::uint8_t {
  Value,        ///< takes one value, stored through `store`
  HelpFlag,     ///< -h/--help, which every command but `help` gets
  VersionFlag,  ///< -V/--version, which a command with a version gets
};

/// An option that takes exactly one value and may be given at most once, or an automatic flag.
struct OptionDefinition {
  char short_name = '\0';    // '\0' when the option has no short name
  std::string long_name{};   // without the leading "--"; empty when there is none
  std::string value_name{};  // shown as <VALUE_NAME>; empty for a flag
  std::string help{};
  std::optional<std::string> default_value{};  // stored like a typed value when absent
  ValueStore store{};
  OptionRole role = OptionRole::Value;
};

/// A positional argument, shown as [VALUE_NAME] or [VALUE_NAME]... when it repeats. Only the
/// automatic `help` subcommand takes positionals; elsewhere a stray word is a usage error.
struct PositionalDefinition {
  std::string value_name{};
  std::string help{};
  bool repeats = false;
};

/// A command with its options and subcommands, in display order.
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

/// `command` with the entries every definition gets, at every level: -h/--help after the
/// declared options, then -V/--version where there is a version, and a `help` subcommand after
/// the declared subcommands where there are any. Applied once, to the top-level command.
[[nodiscard]] CommandDefinition with_automatic_entries(CommandDefinition command);

/// True when the option is a flag that takes no value.
[[nodiscard]] bool is_flag(const OptionDefinition& option);

/// True when the command declares an option of its own (one that takes a value).
[[nodiscard]] bool has_value_options(const CommandDefinition& command);

/// The subcommand of `command` named `name`, or nullptr.
[[nodiscard]] const CommandDefinition* find_subcommand(const CommandDefinition& command,
                                                       std::string_view name);

/// The command reached from `top` by following the subcommand names of `path`, or nullptr when
/// a name does not lead anywhere.
[[nodiscard]] const CommandDefinition* find_command(const CommandDefinition& top,
                                                    const std::vector<std::string>& path);

/// The option of `command` with this long name (without "--"), or nullptr.
[[nodiscard]] const OptionDefinition* find_long(const CommandDefinition& command,
                                                std::string_view name);

/// The option of `command` with this short name, or nullptr.
[[nodiscard]] const OptionDefinition* find_short(const CommandDefinition& command, char name);

}  // namespace orvane::platform
