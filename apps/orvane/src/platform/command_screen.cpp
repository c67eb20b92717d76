#include "orvane/platform/command_screen.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/platform/colour_choice.hpp"

namespace orvane::platform {
namespace {

// The emphasis on the screens, and how entries are written on them.

constexpr TextStyle kHeadingStyle{.bold = true, .underline = true};
constexpr TextStyle kLiteralStyle{.bold = true};
constexpr TextStyle kErrorStyle{.bold = true, .colour = Colour::Red};
constexpr TextStyle kInvalidStyle{.colour = Colour::Yellow};
constexpr TextStyle kValidStyle{.colour = Colour::Green};

// An option as messages and usage lines name it: "--long <VALUE>", or "-s <VALUE>" when it has no
// long name, without the placeholder for a flag. The name is bold, the placeholder plain.
StyledText display_form(const OptionDefinition& option) {
  StyledText form;
  form.append(
      option.long_name.empty() ? std::string{'-', option.short_name} : "--" + option.long_name,
      kLiteralStyle);
  if (!is_flag(option)) form.append(" <" + option.value_name + ">");
  return form;
}

// An option's display form as a message quotes it, to be set in one style.
std::string plain_form(const OptionDefinition& option) {
  return display_form(option).render(false);
}

// "[NAME]", or "[NAME]..." when the positional repeats.
std::string positional_form(const PositionalDefinition& positional) {
  return "[" + positional.value_name + "]" + (positional.repeats ? "..." : "");
}

// Usage lines.

// `usage_name` (program name and subcommand path) in bold, then "[OPTIONS]" when the command
// declares options of its own, its positionals, and "[COMMAND]" when it has subcommands.
StyledText usage_line(const CommandDefinition& command, std::string_view usage_name) {
  StyledText line;
  line.append(usage_name, kLiteralStyle);
  if (has_value_options(command)) line.append(" [OPTIONS]");
  // Built front to back: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
  for (const PositionalDefinition& positional : command.positionals) {
    std::string item = " ";
    item += positional_form(positional);
    line.append(item);
  }
  if (!command.subcommands.empty()) line.append(" [COMMAND]");
  return line;
}

// A usage line that lists options by their display form.
StyledText usage_line_with(std::string_view usage_name, std::span<const OptionDefinition> options) {
  StyledText line;
  line.append(usage_name, kLiteralStyle);
  for (const OptionDefinition& option : options) {
    line.append(" ");
    line.append(display_form(option));
  }
  return line;
}

// The help screen and the version line.

struct HelpEntry {
  StyledText names;
  std::string text;
};

std::size_t plain_width(const StyledText& text) {
  return text.render(false).size();
}

void append_section(StyledText& screen, std::string_view heading,
                    const std::vector<HelpEntry>& entries) {
  if (entries.empty()) return;
  screen.append("\n");
  screen.append(heading, kHeadingStyle);
  screen.append("\n");
  std::size_t widest = 0;
  for (const HelpEntry& entry : entries)
    widest = std::max(widest, plain_width(entry.names));
  for (const HelpEntry& entry : entries) {
    screen.append("  ");
    screen.append(entry.names);
    if (!entry.text.empty()) {
      screen.append(std::string(widest + 2 - plain_width(entry.names), ' '));
      screen.append(entry.text);
    }
    screen.append("\n");
  }
}

std::vector<HelpEntry> command_entries(const CommandDefinition& command) {
  std::vector<HelpEntry> entries;
  entries.reserve(command.subcommands.size());
  for (const CommandDefinition& sub : command.subcommands) {
    StyledText names;
    names.append(sub.name, kLiteralStyle);
    entries.push_back(HelpEntry{.names = names, .text = sub.about});
  }
  return entries;
}

std::vector<HelpEntry> argument_entries(const CommandDefinition& command) {
  std::vector<HelpEntry> entries;
  entries.reserve(command.positionals.size());
  for (const PositionalDefinition& positional : command.positionals) {
    StyledText names;
    names.append(positional_form(positional));
    entries.push_back(HelpEntry{.names = names, .text = positional.help});
  }
  return entries;
}

std::string option_text(const OptionDefinition& option) {
  std::string text = option.help;
  if (option.default_value) {
    if (!text.empty()) text += ' ';
    text += "[default: " + *option.default_value + "]";
  }
  return text;
}

// "-s, --long <VALUE>"; an option without a short name is indented to line up its long name.
StyledText option_names(const OptionDefinition& option) {
  StyledText names;
  if (option.short_name == '\0') {
    names.append("    ");
  } else if (!option.long_name.empty()) {
    names.append(std::string{'-', option.short_name}, kLiteralStyle);
    names.append(", ");
  }
  names.append(display_form(option));
  return names;
}

std::vector<HelpEntry> option_entries(const CommandDefinition& command) {
  std::vector<HelpEntry> entries;
  entries.reserve(command.options.size());
  for (const OptionDefinition& option : command.options) {
    entries.push_back(HelpEntry{.names = option_names(option), .text = option_text(option)});
  }
  return entries;
}

StyledText help_screen(const CommandDefinition& command, std::string_view usage_name) {
  StyledText screen;
  if (!command.about.empty()) screen.append(command.about + "\n\n");
  screen.append("Usage:", kHeadingStyle);
  screen.append(" ");
  screen.append(usage_line(command, usage_name));
  screen.append("\n");
  append_section(screen, "Commands:", command_entries(command));
  append_section(screen, "Arguments:", argument_entries(command));
  append_section(screen, "Options:", option_entries(command));
  return screen;
}

StyledText version_line(const CommandDefinition& command) {
  StyledText line;
  line.append(command.name + " " + command.version + "\n");
  return line;
}

// The error screen.

StyledText quoted(std::string_view before, std::string_view word, TextStyle style,
                  std::string_view after) {
  StyledText text;
  text.append(before);
  text.append("'");
  text.append(word, style);
  text.append("'");
  text.append(after);
  return text;
}

StyledText error_message(const UsageError& error) {
  switch (error.kind) {
    case UsageErrorKind::MissingValue:
      return quoted("a value is required for ", plain_form(error.option), kInvalidStyle,
                    " but none was supplied");
    case UsageErrorKind::InvalidValue: {
      StyledText message = quoted("invalid value ", error.word, kInvalidStyle, " for ");
      message.append(quoted("", plain_form(error.option), kLiteralStyle, ": "));
      message.append(error.reason);
      return message;
    }
    case UsageErrorKind::RepeatedOption:
      return quoted("the argument ", plain_form(error.option), kInvalidStyle,
                    " cannot be used multiple times");
    case UsageErrorKind::ValueOnFlag: {
      StyledText message = quoted("unexpected value ", error.word, kInvalidStyle, " for ");
      message.append(
          quoted("", plain_form(error.option), kLiteralStyle, " found; no more were expected"));
      return message;
    }
    case UsageErrorKind::UnknownShortOption:
    case UsageErrorKind::UnknownLongOption:
    case UsageErrorKind::UnexpectedWord:
      return quoted("unexpected argument ", error.word, kInvalidStyle, " found");
    case UsageErrorKind::UnknownSubcommand:
      break;
  }
  return quoted("unrecognized subcommand ", error.word, kInvalidStyle, "");
}

std::optional<StyledText> error_tip(const UsageError& error) {
  if (const std::optional<OptionSuggestion>& option = error.similar_option) {
    if (option->subcommand.empty()) {
      return quoted("a similar argument exists: ", "--" + option->long_name, kValidStyle, "");
    }
    return quoted("", option->subcommand + " --" + option->long_name, kValidStyle, " exists");
  }
  const std::vector<std::string>& names = error.similar_subcommands;
  if (names.empty()) return std::nullopt;
  StyledText tip;
  tip.append(names.size() == 1 ? "a similar subcommand exists: "
                               : "some similar subcommands exist: ");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) tip.append(", ");
    tip.append(quoted("", names[i], kValidStyle, ""));
  }
  return tip;
}

// No usage line for a value that is missing or does not convert. For an unknown long option
// the line lists the options given so far and the suggested one of the command, when there are
// any. Otherwise it is the general usage line of the command in error.
std::optional<StyledText> error_usage(const CommandDefinition& command, const UsageError& error) {
  if (error.kind == UsageErrorKind::MissingValue || error.kind == UsageErrorKind::InvalidValue) {
    return std::nullopt;
  }
  if (error.kind == UsageErrorKind::UnknownLongOption) {
    std::vector<OptionDefinition> shown = error.given;
    if (error.similar_option && error.similar_option->subcommand.empty()) {
      const std::string& name = error.similar_option->long_name;
      if (std::ranges::find(shown, name, &OptionDefinition::long_name) == shown.end()) {
        shown.push_back(*find_long(command, name));
      }
    }
    if (!shown.empty()) return usage_line_with(error.usage_name, shown);
  }
  return usage_line(command, error.usage_name);
}

// `command` is the command in error.
StyledText error_screen(const CommandDefinition& command, const UsageError& error) {
  StyledText screen;
  screen.append("error:", kErrorStyle);
  screen.append(" ");
  screen.append(error_message(error));
  if (const std::optional<StyledText> tip = error_tip(error)) {
    screen.append("\n\n  ");
    screen.append("tip:", kValidStyle);
    screen.append(" ");
    screen.append(*tip);
  }
  if (const std::optional<StyledText> usage = error_usage(command, error)) {
    screen.append("\n\n");
    screen.append("Usage:", kHeadingStyle);
    screen.append(" ");
    screen.append(*usage);
  }
  screen.append("\n\nFor more information, try '");
  screen.append("--help", kLiteralStyle);
  screen.append("'.\n");
  return screen;
}

}  // namespace

std::optional<Screen> screen_for(const CommandDefinition& top, const ScanOutcome& outcome) {
  // The paths come from the scan, so they always lead to a command.
  if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    const CommandDefinition* command = find_command(top, help->subcommand_path);
    return Screen{.stream = StandardStream::Output,
                  .text = help_screen(*command, help->usage_name),
                  .exit_status = 0};
  }
  if (std::holds_alternative<VersionRequest>(outcome)) {
    return Screen{.stream = StandardStream::Output, .text = version_line(top), .exit_status = 0};
  }
  if (const auto* error = std::get_if<UsageError>(&outcome)) {
    const CommandDefinition* command = find_command(top, error->subcommand_path);
    return Screen{
        .stream = StandardStream::Error, .text = error_screen(*command, *error), .exit_status = 2};
  }
  return std::nullopt;
}

std::string rendered(const Screen& screen) {
  return screen.text.render(screen_colour(read_colour_environment(), is_terminal(screen.stream)));
}

}  // namespace orvane::platform
