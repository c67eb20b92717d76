// The scan of an argument list against a command definition, and the usage errors it reports.
#include "platform/command_scan.hpp"

#include <algorithm>
#include <optional>

#include "platform/entry_forms.hpp"
#include "platform/jaro_similarity.hpp"
#include "platform/process_arguments.hpp"
#include "platform/screen_style.hpp"
#include "platform/usage_line.hpp"
#include "platform/utf8.hpp"

namespace orvane::platform {
namespace {

// The command whose words are being scanned, and what the user gave it so far.
struct CommandScope {
  const CommandDefinition* command = nullptr;
  std::vector<std::string> path;  // subcommand names from the top, outermost first
  std::string usage_name;         // the program name and the path, as usage lines show them
  std::vector<const OptionDefinition*> given;  // the options given a value, in that order
};

struct Cursor {
  std::span<const std::string> words;
  std::size_t next = 0;

  [[nodiscard]] bool done() const { return next >= words.size(); }
  const std::string& take() { return words[next++]; }
  [[nodiscard]] std::span<const std::string> remaining() const { return words.subspan(next); }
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

// An option's display form as a message quotes it: the whole form in one style.
std::string quoted_form(const OptionDefinition& option) {
  return display_form(option).render(false);
}

StyledText scope_usage(const CommandScope& scope) {
  return usage_line(*scope.command, scope.usage_name);
}

UsageError value_required(const OptionDefinition& option) {
  return {.message = quoted_message("a value is required for ", quoted_form(option), invalid_style,
                                    " but none was supplied")};
}

UsageError used_twice(const OptionDefinition& option, const CommandScope& scope) {
  return {.message = quoted_message("the argument ", quoted_form(option), invalid_style,
                                    " cannot be used multiple times"),
          .usage = scope_usage(scope)};
}

UsageError invalid_value(std::string_view value, const OptionDefinition& option,
                         std::string_view reason) {
  StyledText message = quoted_message("invalid value ", value, invalid_style, " for ");
  message.append(quoted_message("", quoted_form(option), literal_style, ": "));
  message.append(reason);
  return {.message = message};
}

UsageError unexpected_value(std::string_view value, const OptionDefinition& option,
                            const CommandScope& scope) {
  StyledText message = quoted_message("unexpected value ", value, invalid_style, " for ");
  message.append(
      quoted_message("", quoted_form(option), literal_style, " found; no more were expected"));
  return {.message = message, .usage = scope_usage(scope)};
}

UsageError unexpected_argument(std::string_view word, std::vector<StyledText> tips,
                               StyledText usage) {
  return {.message = quoted_message("unexpected argument ", word, invalid_style, " found"),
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
  return {.message = quoted_message("unrecognized subcommand ", word, invalid_style, ""),
          .tips = std::move(tips),
          .usage = usage_line(command, usage_name)};
}

std::vector<std::string> long_names(const CommandDefinition& command) {
  std::vector<std::string> names;
  for (const OptionDefinition& option : command.options) {
    if (!option.long_name.empty()) names.push_back(option.long_name);
  }
  return names;
}

std::vector<std::string> subcommand_names(const CommandDefinition& command) {
  std::vector<std::string> names;
  names.reserve(command.subcommands.size());
  for (const CommandDefinition& sub : command.subcommands)
    names.push_back(sub.name);
  return names;
}

bool was_given(const CommandScope& scope, const OptionDefinition& option) {
  return std::ranges::find(scope.given, &option) != scope.given.end();
}

// Converts and stores one value of `option`; `value` is absent when none was supplied.
std::optional<UsageError> store_value(CommandScope& scope, const OptionDefinition& option,
                                      std::optional<std::string_view> value) {
  if (!value) return value_required(option);
  if (was_given(scope, option)) return used_twice(option, scope);
  if (auto stored = option.store(*value); !stored) {
    return invalid_value(*value, option, stored.error());
  }
  scope.given.push_back(&option);
  return std::nullopt;
}

ScanOutcome flag_outcome(const CommandScope& scope, const OptionDefinition& flag) {
  if (flag.role == OptionRole::VersionFlag) return VersionRequest{};
  return HelpRequest{.subcommand_path = scope.path, .usage_name = scope.usage_name};
}

// `help [COMMAND]...`: every remaining word names a subcommand of the one before it.
ScanOutcome help_subcommand_outcome(const CommandScope& scope, Cursor& cursor) {
  const CommandDefinition* target = scope.command;
  HelpRequest request{.subcommand_path = scope.path, .usage_name = scope.usage_name};
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    const CommandDefinition* sub = find_subcommand(*target, word);
    if (sub == nullptr) return unrecognized_subcommand(word, {}, *target, request.usage_name);
    target = sub;
    request.subcommand_path.push_back(word);
    request.usage_name += " " + word;
  }
  return request;
}

// An undefined long option. A similar long name of this command is suggested; failing that, a
// similar one of a subcommand that the user names later on the line. The usage line then shows
// the options given so far and the suggested one.
UsageError unknown_long(const CommandScope& scope, std::span<const std::string> remaining,
                        std::string_view name) {
  const CommandDefinition& command = *scope.command;
  std::vector<StyledText> tips;
  std::vector<const OptionDefinition*> shown = scope.given;
  const std::vector<std::string> close = similar_names(name, long_names(command));
  if (!close.empty()) {
    const OptionDefinition& suggested = *find_long(command, close.back());
    tips.push_back(
        quoted_message("a similar argument exists: ", "--" + suggested.long_name, valid_style, ""));
    if (!was_given(scope, suggested)) shown.push_back(&suggested);
  } else {
    std::optional<std::size_t> best_position;
    std::string best;
    for (const CommandDefinition& sub : command.subcommands) {
      const std::vector<std::string> sub_close = similar_names(name, long_names(sub));
      const auto named = std::ranges::find(remaining, sub.name);
      if (sub_close.empty() || named == remaining.end()) continue;
      const auto position = static_cast<std::size_t>(named - remaining.begin());
      if (best_position && *best_position <= position) continue;
      best_position = position;
      best = sub.name + " --" + sub_close.back();
    }
    if (best_position) tips.push_back(quoted_message("", best, valid_style, " exists"));
  }
  StyledText usage = shown.empty() ? scope_usage(scope) : usage_line_with(scope.usage_name, shown);
  return unexpected_argument("--" + std::string(name), std::move(tips), std::move(usage));
}

struct Descend {
  const CommandDefinition* command;
};

using ScopeResult = std::variant<std::monostate, Descend, ScanOutcome>;

// Scans the words that belong to one command. Ends when the words run out (monostate), when a
// subcommand is named (Descend), or with a final outcome.
//
// Each word goes through these checks in this order, and an earlier one wins:
// 1. A pending option takes the word as its value unless the word looks like an option (two or
//    more characters starting with "-"), so a value may be spelt like a subcommand name, while
//    "-1" after "--orders" is an option and not a negative value.
// 2. A subcommand name descends, except after "--" and while a value is pending.
// 3. "--" makes every later word a positional. It comes before the long options, which it would
//    otherwise read as one with an empty name.
// 4. A long option, "--name" or "--name=value", before the short cluster that it also looks like.
// 5. A short cluster: "-n value", "-nvalue", "-n=value", or a flag.
// 6. Anything else is a positional, which only the `help` subcommand takes: here a stray word,
//    named an unrecognised subcommand (with suggestions) where the command has subcommands.
// In 3 to 5 an unknown option is reported before the missing value of a pending one: the unknown
// word is the likelier mistake.
ScopeResult scan_scope(CommandScope& scope, Cursor& cursor) {
  const CommandDefinition& command = *scope.command;
  const OptionDefinition* pending = nullptr;  // an option still waiting for its value
  bool only_positionals = false;              // after "--"
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    const bool option_like = !only_positionals && word.size() >= 2 && word.front() == '-';
    if (pending != nullptr && !option_like) {
      if (auto error = store_value(scope, *pending, word)) return ScanOutcome{*error};
      pending = nullptr;
      continue;
    }
    if (!only_positionals && pending == nullptr) {
      if (const CommandDefinition* sub = find_subcommand(command, word)) {
        if (sub->is_help_subcommand) return help_subcommand_outcome(scope, cursor);
        return Descend{sub};
      }
    }
    if (option_like && word == "--") {
      if (pending != nullptr) return ScanOutcome{value_required(*pending)};
      only_positionals = true;
      continue;
    }
    if (option_like && word.starts_with("--")) {
      const std::string_view body = std::string_view(word).substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) attached = body.substr(equals + 1);
      const OptionDefinition* option = find_long(command, name);
      if (option == nullptr) return ScanOutcome{unknown_long(scope, cursor.remaining(), name)};
      if (pending != nullptr) return ScanOutcome{value_required(*pending)};
      if (is_flag(*option)) {
        if (attached) return ScanOutcome{unexpected_value(*attached, *option, scope)};
        return flag_outcome(scope, *option);
      }
      if (!attached) {
        pending = option;
      } else if (auto error = store_value(scope, *option, attached)) {
        return ScanOutcome{*error};
      }
      continue;
    }
    if (option_like) {
      // A cluster of short names: a flag ends the scan, an option takes the rest as its value.
      // The first name is quoted whole when it is not one byte.
      const std::string_view cluster = std::string_view(word).substr(1);
      const std::string_view first = cluster.substr(0, first_character(cluster).length);
      const OptionDefinition* option =
          first.size() == 1 ? find_short(command, first.front()) : nullptr;
      if (option == nullptr) {
        return ScanOutcome{
            unexpected_argument(std::string("-").append(first), {}, scope_usage(scope))};
      }
      if (pending != nullptr) return ScanOutcome{value_required(*pending)};
      if (is_flag(*option)) return flag_outcome(scope, *option);
      std::string_view value = cluster.substr(1);
      if (value.empty()) {
        pending = option;
      } else {
        if (value.front() == '=') value.remove_prefix(1);
        if (auto error = store_value(scope, *option, value)) return ScanOutcome{*error};
      }
      continue;
    }
    // After "--" a word is a value, never a subcommand, so it gets no subcommand suggestion.
    if (!only_positionals && !command.subcommands.empty()) {
      return ScanOutcome{unrecognized_subcommand(
          word, similar_names(word, subcommand_names(command)), command, scope.usage_name)};
    }
    return ScanOutcome{unexpected_argument(word, {}, scope_usage(scope))};
  }
  if (pending != nullptr) return ScanOutcome{value_required(*pending)};
  return std::monostate{};
}

// Options that were not given store their defaults, converted like typed values.
std::optional<UsageError> store_defaults(const CommandScope& scope) {
  for (const OptionDefinition& option : scope.command->options) {
    if (!option.default_value || was_given(scope, option)) continue;
    if (auto stored = option.store(*option.default_value); !stored) {
      return invalid_value(*option.default_value, option, stored.error());
    }
  }
  return std::nullopt;
}

}  // namespace

ScanOutcome scan_command_line(const CommandDefinition& top,
                              std::span<const std::string> arguments) {
  CommandScope scope{
      .command = &top,
      .path = {},
      .usage_name = program_name(arguments.empty() ? "" : arguments.front(), top.name),
      .given = {}};
  Cursor cursor{.words = arguments.empty() ? arguments : arguments.subspan(1), .next = 0};
  ScanMatch match;
  while (true) {
    ScopeResult result = scan_scope(scope, cursor);
    if (auto* outcome = std::get_if<ScanOutcome>(&result)) return std::move(*outcome);
    if (auto error = store_defaults(scope)) return *error;
    const auto* descend = std::get_if<Descend>(&result);
    if (descend == nullptr) break;
    match.subcommand_path.push_back(descend->command->name);
    CommandScope next{.command = descend->command,
                      .path = match.subcommand_path,
                      .usage_name = scope.usage_name + " " + match.subcommand_path.back(),
                      .given = {}};
    scope = std::move(next);
  }
  return match;
}

}  // namespace orvane::platform
