/*
 * Completes a tree of command definitions with the standard help and version entries, and looks up
 * commands and options in it. The lookups return pointers into the definitions passed in, or null
 * when nothing matches, so the tree must outlive the results and stay unchanged while they are
 * used.
 */
#include "orvane/platform/command_definition.hpp"

#include <algorithm>

namespace orvane::platform {
namespace {

CommandDefinition help_subcommand() {
  return CommandDefinition{
      .name = "help",
      .about = "Print this message or the help of the given subcommand(s)",
      .positionals = {PositionalDefinition{
          .value_name = "COMMAND", .help = "Print help for the subcommand(s)", .repeats = true}},
      .is_help_subcommand = true,
  };
}

OptionDefinition automatic_flag(OptionRole role, char short_name, const char* long_name,
                                const char* help) {
  return OptionDefinition{
      .short_name = short_name, .long_name = long_name, .help = help, .role = role};
}

}  // namespace

// Takes the command by value and returns the completed copy. Apply it once per tree, since a
// second pass would add the same entries again.
CommandDefinition with_automatic_entries(CommandDefinition command) {
  for (CommandDefinition& sub : command.subcommands)
    sub = with_automatic_entries(std::move(sub));
  // Added after the loop, so the help subcommand is not itself expanded, and only where there are
  // subcommands to explain.
  if (!command.subcommands.empty()) command.subcommands.push_back(help_subcommand());
  if (!command.is_help_subcommand) {
    command.options.push_back(automatic_flag(OptionRole::HelpFlag, 'h', "help", "Print help"));
  }
  // A command with an empty version gets no version flag, so subcommands can leave it out.
  if (!command.version.empty()) {
    command.options.push_back(
        automatic_flag(OptionRole::VersionFlag, 'V', "version", "Print version"));
  }
  return command;
}

// Roles other than Value, such as help and version, take no value.
bool is_flag(const OptionDefinition& option) {
  return option.role != OptionRole::Value;
}

bool has_value_options(const CommandDefinition& command) {
  return std::ranges::any_of(command.options,
                             [](const OptionDefinition& option) { return !is_flag(option); });
}

const CommandDefinition* find_subcommand(const CommandDefinition& command, std::string_view name) {
  const auto found = std::ranges::find(command.subcommands, name, &CommandDefinition::name);
  return found == command.subcommands.end() ? nullptr : &*found;
}

const CommandDefinition* find_command(const CommandDefinition& top,
                                      const std::vector<std::string>& path) {
  // An empty path yields top itself, and each name is looked up only among the subcommands of the
  // one before.
  const CommandDefinition* current = &top;
  for (const std::string& name : path) {
    current = find_subcommand(*current, name);
    if (current == nullptr) return nullptr;
  }
  return current;
}

const OptionDefinition* find_long(const CommandDefinition& command, std::string_view name) {
  // Without this, an empty name would match the first option that has no long name.
  if (name.empty()) return nullptr;
  const auto found = std::ranges::find(command.options, name, &OptionDefinition::long_name);
  return found == command.options.end() ? nullptr : &*found;
}

const OptionDefinition* find_short(const CommandDefinition& command, char name) {
  if (name == '\0') return nullptr;
  const auto found = std::ranges::find(command.options, name, &OptionDefinition::short_name);
  return found == command.options.end() ? nullptr : &*found;
}

}  // namespace orvane::platform
