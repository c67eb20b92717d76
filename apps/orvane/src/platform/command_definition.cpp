#include "platform/command_definition.hpp"

namespace orvane::platform {
namespace {

constexpr std::string_view help_subcommand_about =
    "Print this message or the help of the given subcommand(s)";

CommandDefinition help_subcommand() {
  return CommandDefinition{
      .name = "help",
      .about = std::string(help_subcommand_about),
      .version = {},
      .options = {},
      .positionals = {PositionalDefinition{
          .value_name = "COMMAND", .help = "Print help for the subcommand(s)", .repeats = true}},
      .subcommands = {},
      .is_help_subcommand = true,
  };
}

// One of the flags every command gets without declaring it.
OptionDefinition automatic_flag(std::string_view id, char short_name, const char* long_name,
                                const char* help) {
  return OptionDefinition{.id = std::string(id),
                          .short_name = short_name,
                          .long_name = long_name,
                          .value_name = {},
                          .help = help,
                          .default_value = {},
                          .convert = nullptr};
}

}  // namespace

std::vector<CommandDefinition> visible_subcommands(const CommandDefinition& command) {
  if (command.subcommands.empty()) return {};
  std::vector<CommandDefinition> all = command.subcommands;
  all.push_back(help_subcommand());
  return all;
}

std::vector<OptionDefinition> visible_options(const CommandDefinition& command) {
  std::vector<OptionDefinition> all = command.options;
  if (!command.is_help_subcommand) {
    all.push_back(automatic_flag(help_option_id, 'h', "help", "Print help"));
  }
  if (!command.version.empty()) {
    all.push_back(automatic_flag(version_option_id, 'V', "version", "Print version"));
  }
  return all;
}

bool is_flag(const OptionDefinition& option) {
  return option.value_name.empty();
}

std::optional<CommandDefinition> find_command(const CommandDefinition& top,
                                              const std::vector<std::string>& path) {
  CommandDefinition current = top;
  for (const std::string& name : path) {
    std::optional<CommandDefinition> next;
    for (CommandDefinition& sub : visible_subcommands(current)) {
      if (sub.name == name) next = std::move(sub);
    }
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

std::string display_form(const OptionDefinition& option) {
  std::string form =
      option.long_name.empty() ? std::string{'-', option.short_name} : "--" + option.long_name;
  if (!option.value_name.empty()) form += " <" + option.value_name + ">";
  return form;
}

}  // namespace orvane::platform
