/*
 * Builds the help screen and the version line from a command definition. Subcommands, positionals
 * and options are each turned into a list of names and text, and one shared routine lays out every
 * list as an aligned section. Styled text is kept until the end, so the caller decides when it is
 * rendered.
 */
#include "orvane/platform/help_screen.hpp"

#include <algorithm>
#include <vector>

#include "orvane/platform/entry_forms.hpp"
#include "orvane/platform/screen_style.hpp"
#include "orvane/platform/usage_line.hpp"

namespace orvane::platform {
namespace {

struct HelpEntry {
  StyledText names;
  std::string text;
};

// Rendering without styles keeps colour codes out of the count, which is in bytes.
std::size_t plain_width(const StyledText& text) {
  return text.render(false).size();
}

void append_section(StyledText& screen, std::string_view heading,
                    const std::vector<HelpEntry>& entries) {
  // A command without such entries gets no heading either.
  if (entries.empty()) return;
  // The text so far ends with a newline, so this one leaves a blank line above the heading.
  screen.append("\n");
  screen.append(heading, heading_style);
  screen.append("\n");
  std::size_t widest = 0;
  for (const HelpEntry& entry : entries)
    widest = std::max(widest, plain_width(entry.names));
  for (const HelpEntry& entry : entries) {
    screen.append("  ");
    screen.append(entry.names);
    if (!entry.text.empty()) {
      // Texts start two columns after the widest names: for widths 10 and 6 the padding is 2 and
      // 6. The subtraction cannot wrap, because widest is the maximum over these same entries.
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
    names.append(sub.name, literal_style);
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
    // The space only separates the default from a help text; without one the entry starts at
    // "[default: ".
    if (!text.empty()) text += ' ';
    text += "[default: " + *option.default_value + "]";
  }
  return text;
}

// "-s, --long <VALUE>"; an option without a short name is indented to line up its long name.
StyledText option_names(const OptionDefinition& option) {
  StyledText names;
  if (option.short_name == '\0') {
    // Four spaces match the width of "-s, ".
    names.append("    ");
  } else if (!option.long_name.empty()) {
    // Only an option with both names gets its short name here. With a short name alone,
    // display_form writes it, and adding it here would show it twice.
    names.append(std::string{'-', option.short_name}, literal_style);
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

}  // namespace

StyledText help_screen(const CommandDefinition& command, std::string_view usage_name) {
  StyledText screen;
  if (!command.about.empty()) screen.append(command.about + "\n\n");
  screen.append("Usage:", heading_style);
  screen.append(" ");
  screen.append(usage_line(command, usage_name));
  screen.append("\n");
  append_section(screen, "Commands:", command_entries(command));
  append_section(screen, "Arguments:", argument_entries(command));
  append_section(screen, "Options:", option_entries(command));
  return screen;
}

std::string version_line(const CommandDefinition& command) {
  return command.name + " " + command.version + "\n";
}

}  // namespace orvane::platform
