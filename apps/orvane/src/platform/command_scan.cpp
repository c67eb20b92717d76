#include "platform/command_scan.hpp"

#include <algorithm>
#include <optional>

#include "platform/jaro_similarity.hpp"
#include "platform/program_name.hpp"
#include "platform/screen_style.hpp"
#include "platform/usage_line.hpp"

namespace orvane::platform {
namespace {

// The command being scanned and what the user gave it so far.
struct Level {
  CommandDefinition command;
  std::vector<std::string> path;
  std::string usage_name;
  std::vector<std::string> given_ids;
};

struct Cursor {
  std::span<const std::string> words;
  std::size_t next = 0;

  [[nodiscard]] bool done() const { return next >= words.size(); }
  const std::string& take() { return words[next++]; }
  [[nodiscard]] std::span<const std::string> rest() const { return words.subspan(next); }
};

StyledText quoted_message(std::string_view before, std::string_view word, TextStyle style,
                          std::string_view after) {
  StyledText text;
  text.append(before);
  text.append("'");
  text.append(word, style);
  text.append("'");
  text.append(after);
  return text;
}

UsageError value_required(const OptionDefinition& option) {
  return UsageError{.message = quoted_message("a value is required for ", display_form(option),
                                              invalid_style, " but none was supplied"),
                    .tips = {},
                    .usage = std::nullopt};
}

UsageError used_twice(const OptionDefinition& option, const Level& level) {
  return UsageError{.message = quoted_message("the argument ", display_form(option), invalid_style,
                                              " cannot be used multiple times"),
                    .tips = {},
                    .usage = usage_line(level.command, level.usage_name)};
}

UsageError invalid_value(std::string_view value, const OptionDefinition& option,
                         std::string_view reason) {
  StyledText message = quoted_message("invalid value ", value, invalid_style, " for ");
  message.append(quoted_message("", display_form(option), literal_style, ": "));
  message.append(reason);
  return UsageError{.message = message, .tips = {}, .usage = std::nullopt};
}

UsageError unexpected_value(std::string_view value, const OptionDefinition& option,
                            const Level& level) {
  StyledText message = quoted_message("unexpected value ", value, invalid_style, " for ");
  message.append(
      quoted_message("", display_form(option), literal_style, " found; no more were expected"));
  return UsageError{
      .message = message, .tips = {}, .usage = usage_line(level.command, level.usage_name)};
}

UsageError unexpected_argument(std::string_view word, std::vector<StyledText> tips,
                               StyledText usage) {
  return UsageError{
      .message = quoted_message("unexpected argument ", word, invalid_style, " found"),
      .tips = std::move(tips),
      .usage = std::move(usage)};
}

UsageError unrecognized_subcommand(std::string_view word,
                                   const std::vector<std::string>& suggestions,
                                   const CommandDefinition& command, std::string_view usage_name) {
  std::vector<StyledText> tips;
  if (!suggestions.empty()) {
    StyledText tip;
    tip.append(suggestions.size() == 1 ? "a similar subcommand exists: "
                                       : "some similar subcommands exist: ");
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
      if (i != 0) tip.append(", ");
      tip.append(quoted_message("", suggestions[i], valid_style, ""));
    }
    tips.push_back(tip);
  }
  return UsageError{.message = quoted_message("unrecognized subcommand ", word, invalid_style, ""),
                    .tips = std::move(tips),
                    .usage = usage_line(command, usage_name)};
}

std::optional<OptionDefinition> find_long(const CommandDefinition& command, std::string_view name) {
  for (OptionDefinition& option : visible_options(command)) {
    if (!option.long_name.empty() && option.long_name == name) return std::move(option);
  }
  return std::nullopt;
}

std::optional<OptionDefinition> find_short(const CommandDefinition& command, char name) {
  for (OptionDefinition& option : visible_options(command)) {
    if (option.short_name != '\0' && option.short_name == name) return std::move(option);
  }
  return std::nullopt;
}

std::optional<CommandDefinition> find_subcommand(const CommandDefinition& command,
                                                 std::string_view name) {
  for (CommandDefinition& sub : visible_subcommands(command)) {
    if (sub.name == name) return std::move(sub);
  }
  return std::nullopt;
}

std::vector<std::string> long_names(const CommandDefinition& command) {
  std::vector<std::string> names;
  for (const OptionDefinition& option : visible_options(command)) {
    if (!option.long_name.empty()) names.push_back(option.long_name);
  }
  return names;
}

std::vector<std::string> subcommand_names(const CommandDefinition& command) {
  std::vector<std::string> names;
  for (const CommandDefinition& sub : visible_subcommands(command))
    names.push_back(sub.name);
  return names;
}

// Converts and records one value of `option`; `value` is absent when none was supplied.
std::optional<UsageError> store_value(Level& level, ScanMatch& match,
                                      const OptionDefinition& option,
                                      std::optional<std::string_view> value) {
  if (!value) return value_required(option);
  if (std::ranges::find(level.given_ids, option.id) != level.given_ids.end()) {
    return used_twice(option, level);
  }
  auto converted = option.convert(*value);
  if (!converted) return invalid_value(*value, option, converted.error());
  level.given_ids.push_back(option.id);
  match.values.push_back(MatchedValue{.id = option.id, .value = std::move(*converted)});
  return std::nullopt;
}

ScanOutcome flag_outcome(const Level& level, const OptionDefinition& flag) {
  if (flag.id == version_option_id) return VersionRequest{};
  return HelpRequest{.subcommand_path = level.path, .usage_name = level.usage_name};
}

// `help [COMMAND]...`: every remaining word names a subcommand of the one before it.
ScanOutcome help_subcommand_outcome(const Level& level, Cursor& cursor) {
  CommandDefinition target = level.command;
  HelpRequest request{.subcommand_path = level.path, .usage_name = level.usage_name};
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    std::optional<CommandDefinition> sub = find_subcommand(target, word);
    if (!sub) return unrecognized_subcommand(word, {}, target, request.usage_name);
    target = std::move(*sub);
    request.subcommand_path.push_back(word);
    request.usage_name += " " + word;
  }
  return request;
}

// An undefined long option. A similar long name of this command is suggested; failing that, a
// similar one of a subcommand that the user names later on the line.
UsageError unknown_long(const Level& level, std::span<const std::string> rest,
                        std::string_view name) {
  std::vector<StyledText> tips;
  std::vector<std::string> shown_ids = level.given_ids;
  const std::vector<std::string> close = similar_names(name, long_names(level.command));
  if (!close.empty()) {
    const OptionDefinition suggested = *find_long(level.command, close.back());
    tips.push_back(
        quoted_message("a similar argument exists: ", "--" + suggested.long_name, valid_style, ""));
    if (std::ranges::find(shown_ids, suggested.id) == shown_ids.end()) {
      shown_ids.push_back(suggested.id);
    }
  } else {
    std::optional<std::size_t> best_position;
    std::string best;
    for (const CommandDefinition& sub : visible_subcommands(level.command)) {
      const std::vector<std::string> sub_close = similar_names(name, long_names(sub));
      const auto named = std::ranges::find(rest, sub.name);
      if (sub_close.empty() || named == rest.end()) continue;
      const auto position = static_cast<std::size_t>(named - rest.begin());
      if (best_position && *best_position <= position) continue;
      best_position = position;
      best = sub.name + " --" + sub_close.back();
    }
    if (best_position) tips.push_back(quoted_message("", best, valid_style, " exists"));
  }

  std::vector<OptionDefinition> shown;
  for (const std::string& id : shown_ids) {
    for (OptionDefinition& option : visible_options(level.command)) {
      if (option.id == id) shown.push_back(std::move(option));
    }
  }
  StyledText usage = shown.empty() ? usage_line(level.command, level.usage_name)
                                   : usage_line_with(level.usage_name, shown);
  return unexpected_argument("--" + std::string(name), std::move(tips), std::move(usage));
}

// Length of the UTF-8 character that starts at `text[0]`, so that errors quote it whole.
std::size_t character_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size());
}

struct Descend {
  CommandDefinition command;
};

using LevelResult = std::variant<std::monostate, Descend, ScanOutcome>;

// Scans the words that belong to one command. Ends when the words run out (monostate), when a
// subcommand is named (Descend), or with a final outcome.
LevelResult scan_level(Level& level, Cursor& cursor, ScanMatch& match) {
  std::optional<OptionDefinition> pending;  // an option still waiting for its value
  bool only_positionals = false;            // after "--"
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    const bool option_like = !only_positionals && word.size() >= 2 && word.front() == '-';
    if (pending && !option_like) {
      if (auto error = store_value(level, match, *pending, word)) return ScanOutcome{*error};
      pending.reset();
      continue;
    }
    if (!only_positionals && !pending) {
      if (std::optional<CommandDefinition> sub = find_subcommand(level.command, word)) {
        if (sub->is_help_subcommand) return help_subcommand_outcome(level, cursor);
        return Descend{std::move(*sub)};
      }
    }
    if (option_like && word == "--") {
      if (pending) return ScanOutcome{value_required(*pending)};
      only_positionals = true;
      continue;
    }
    if (option_like && word.starts_with("--")) {
      const std::string_view body = std::string_view(word).substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) attached = body.substr(equals + 1);
      std::optional<OptionDefinition> option = find_long(level.command, name);
      if (!option) return ScanOutcome{unknown_long(level, cursor.rest(), name)};
      if (pending) return ScanOutcome{value_required(*pending)};
      if (is_flag(*option)) {
        if (attached) return ScanOutcome{unexpected_value(*attached, *option, level)};
        return flag_outcome(level, *option);
      }
      if (!attached) {
        pending = std::move(option);
      } else if (auto error = store_value(level, match, *option, attached)) {
        return ScanOutcome{*error};
      }
      continue;
    }
    if (option_like) {
      // A cluster of short names: flags end the scan, an option takes the rest as its value.
      const std::string_view cluster = std::string_view(word).substr(1);
      const std::string_view first = cluster.substr(0, character_length(cluster));
      std::optional<OptionDefinition> option;
      if (first.size() == 1) option = find_short(level.command, first.front());
      if (!option) {
        return ScanOutcome{unexpected_argument(std::string("-").append(first), {},
                                               usage_line(level.command, level.usage_name))};
      }
      if (pending) return ScanOutcome{value_required(*pending)};
      if (is_flag(*option)) return flag_outcome(level, *option);
      std::string_view rest = cluster.substr(1);
      if (rest.empty()) {
        pending = std::move(option);
      } else {
        if (rest.front() == '=') rest.remove_prefix(1);
        if (auto error = store_value(level, match, *option, rest)) return ScanOutcome{*error};
      }
      continue;
    }
    // After "--" a word is a value, never a subcommand, so it gets no subcommand suggestion.
    if (!only_positionals && !level.command.subcommands.empty()) {
      return ScanOutcome{
          unrecognized_subcommand(word, similar_names(word, subcommand_names(level.command)),
                                  level.command, level.usage_name)};
    }
    return ScanOutcome{unexpected_argument(word, {}, usage_line(level.command, level.usage_name))};
  }
  if (pending) return ScanOutcome{value_required(*pending)};
  return std::monostate{};
}

// Absent options take their defaults, converted like typed values.
std::optional<UsageError> apply_defaults(const Level& level, ScanMatch& match) {
  for (const OptionDefinition& option : level.command.options) {
    if (!option.default_value) continue;
    if (std::ranges::find(level.given_ids, option.id) != level.given_ids.end()) continue;
    auto converted = option.convert(*option.default_value);
    if (!converted) return invalid_value(*option.default_value, option, converted.error());
    match.values.push_back(MatchedValue{.id = option.id, .value = std::move(*converted)});
  }
  return std::nullopt;
}

}  // namespace

const std::any* ScanMatch::find(std::string_view id) const {
  for (const MatchedValue& entry : values) {
    if (entry.id == id) return &entry.value;
  }
  return nullptr;
}

ScanOutcome scan_command_line(const CommandDefinition& top,
                              std::span<const std::string> arguments) {
  Level level{.command = top,
              .path = {},
              .usage_name = program_name(arguments.empty() ? "" : arguments.front(), top.name),
              .given_ids = {}};
  Cursor cursor{.words = arguments.empty() ? arguments : arguments.subspan(1), .next = 0};
  ScanMatch match;
  while (true) {
    LevelResult result = scan_level(level, cursor, match);
    if (auto* outcome = std::get_if<ScanOutcome>(&result)) return std::move(*outcome);
    if (auto error = apply_defaults(level, match)) return *error;
    auto* descend = std::get_if<Descend>(&result);
    if (descend == nullptr) break;
    match.subcommand_path.push_back(descend->command.name);
    Level next{.command = std::move(descend->command),
               .path = match.subcommand_path,
               .usage_name = level.usage_name + " " + match.subcommand_path.back(),
               .given_ids = {}};
    level = std::move(next);
  }
  return match;
}

}  // namespace orvane::platform
