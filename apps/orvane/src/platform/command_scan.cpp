#include "orvane/platform/command_scan.hpp"

#include <algorithm>
#include <expected>
#include <string_view>
#include <utility>

#include "orvane/platform/jaro_similarity.hpp"
#include "orvane/platform/process_arguments.hpp"
#include "orvane/platform/utf8.hpp"

namespace orvane::platform {
namespace {

// The command whose words are being scanned, and what the user gave it so far.
struct CommandScope {
  const CommandDefinition* command = nullptr;
  std::vector<std::string> path{};  // subcommand names from the top, outermost first
  std::string usage_name{};         // the program name and the path, as usage lines show them
  std::vector<const OptionDefinition*> given{};  // the options given a value, in that order

  [[nodiscard]] CommandScope enter(const CommandDefinition& sub) const {
    CommandScope inner{.command = &sub, .path = path, .usage_name = usage_name + " " + sub.name};
    inner.path.push_back(sub.name);
    return inner;
  }
};

struct Cursor {
  std::span<const std::string> words;
  std::size_t next = 0;

  [[nodiscard]] bool done() const { return next >= words.size(); }
  [[nodiscard]] const std::string& peek() const { return words[next]; }
  const std::string& take() { return words[next++]; }
  [[nodiscard]] std::span<const std::string> remaining() const { return words.subspan(next); }
};

// A word read as an option, never as a value: two or more characters, the first a hyphen. A lone
// "-" is a value like any other word.
bool is_option_word(std::string_view word) {
  return word.size() >= 2 && word.front() == '-';
}

UsageError error_in(const CommandScope& scope, UsageErrorKind kind, std::string_view word,
                    const OptionDefinition* option = nullptr) {
  UsageError error{.kind = kind,
                   .word = std::string(word),
                   .subcommand_path = scope.path,
                   .usage_name = scope.usage_name};
  if (option != nullptr) error.option = *option;
  for (const OptionDefinition* given : scope.given)
    error.given.push_back(*given);
  return error;
}

UsageError invalid_value(const CommandScope& scope, const OptionDefinition& option,
                         std::string_view value, std::string reason) {
  UsageError error = error_in(scope, UsageErrorKind::InvalidValue, value, &option);
  error.reason = std::move(reason);
  return error;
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

// A long name that the command does not define. The suggestion is a similar long name of the
// command or, failing that, of the first subcommand named in `later` that has one.
UsageError unknown_long(const CommandScope& scope, std::string_view name,
                        std::span<const std::string> later) {
  UsageError error = error_in(scope, UsageErrorKind::UnknownLongOption, "--" + std::string(name));
  const std::vector<std::string> close = similar_names(name, long_names(*scope.command));
  if (!close.empty()) {
    error.similar_option = OptionSuggestion{.long_name = close.back()};
    return error;
  }
  for (const std::string& word : later) {
    const CommandDefinition* sub = find_subcommand(*scope.command, word);
    if (sub == nullptr) continue;
    const std::vector<std::string> sub_close = similar_names(name, long_names(*sub));
    if (sub_close.empty()) continue;
    error.similar_option = OptionSuggestion{.subcommand = sub->name, .long_name = sub_close.back()};
    break;
  }
  return error;
}

// An option word read against the command.
struct OptionUse {
  const OptionDefinition* option = nullptr;
  std::optional<std::string_view> attached{};  // the value written into the word, if any
};

// Reads "--name", "--name=value", or a cluster of short names: "-n", "-nvalue", "-n=value", or a
// flag, which ends the cluster. A word that names no option of the command is an error; `later`
// are the words after it, where a suggestion may be found.
std::expected<OptionUse, UsageError> read_option(const CommandScope& scope, std::string_view word,
                                                 std::span<const std::string> later) {
  if (word.starts_with("--")) {
    const std::string_view body = word.substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionDefinition* option = find_long(*scope.command, name);
    if (option == nullptr) return std::unexpected(unknown_long(scope, name, later));
    if (equals == std::string_view::npos) return OptionUse{.option = option, .attached = {}};
    return OptionUse{.option = option, .attached = body.substr(equals + 1)};
  }
  // The first name is quoted whole when it is not one byte.
  const std::string_view cluster = word.substr(1);
  const std::string_view first = cluster.substr(0, first_character(cluster).length);
  const OptionDefinition* option =
      first.size() == 1 ? find_short(*scope.command, first.front()) : nullptr;
  if (option == nullptr) {
    return std::unexpected(
        error_in(scope, UsageErrorKind::UnknownShortOption, std::string("-").append(first)));
  }
  std::string_view rest = cluster.substr(1);
  if (is_flag(*option) || rest.empty()) return OptionUse{.option = option, .attached = {}};
  if (rest.front() == '=') rest.remove_prefix(1);
  return OptionUse{.option = option, .attached = rest};
}

// The next word as the value of the option before it, unless it is an option word itself.
std::optional<std::string_view> take_separate_value(Cursor& cursor) {
  if (cursor.done() || is_option_word(cursor.peek())) return std::nullopt;
  return cursor.take();
}

// `option` got no value. When the next word names an option the command does not define, that
// is the likelier mistake, and it is the one reported.
UsageError missing_value(const CommandScope& scope, const OptionDefinition& option,
                         const Cursor& cursor) {
  if (!cursor.done() && cursor.peek() != "--") {
    std::expected<OptionUse, UsageError> next =
        read_option(scope, cursor.peek(), cursor.remaining().subspan(1));
    if (!next) return std::move(next.error());
  }
  return error_in(scope, UsageErrorKind::MissingValue, "", &option);
}

bool was_given(const CommandScope& scope, const OptionDefinition& option) {
  return std::ranges::find(scope.given, &option) != scope.given.end();
}

std::optional<UsageError> store_value(CommandScope& scope, const OptionDefinition& option,
                                      std::string_view value) {
  if (was_given(scope, option)) {
    return error_in(scope, UsageErrorKind::RepeatedOption, value, &option);
  }
  if (auto stored = option.store(value); !stored) {
    return invalid_value(scope, option, value, std::move(stored.error()));
  }
  scope.given.push_back(&option);
  return std::nullopt;
}

// Options that were not given store their defaults, converted like typed values.
std::optional<UsageError> store_defaults(const CommandScope& scope) {
  for (const OptionDefinition& option : scope.command->options) {
    if (!option.default_value || was_given(scope, option)) continue;
    if (auto stored = option.store(*option.default_value); !stored) {
      return invalid_value(scope, option, *option.default_value, std::move(stored.error()));
    }
  }
  return std::nullopt;
}

ScanOutcome flag_request(const CommandScope& scope, const OptionDefinition& flag) {
  if (flag.role == OptionRole::VersionFlag) return VersionRequest{};
  return HelpRequest{.subcommand_path = scope.path, .usage_name = scope.usage_name};
}

// `help [COMMAND]...`: every remaining word names a subcommand of the one before it.
ScanOutcome help_request(CommandScope target, Cursor& cursor) {
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    const CommandDefinition* sub = find_subcommand(*target.command, word);
    if (sub == nullptr) return error_in(target, UsageErrorKind::UnknownSubcommand, word);
    target = target.enter(*sub);
  }
  return HelpRequest{.subcommand_path = std::move(target.path),
                     .usage_name = std::move(target.usage_name)};
}

UsageError unknown_subcommand(const CommandScope& scope, std::string_view word) {
  UsageError error = error_in(scope, UsageErrorKind::UnknownSubcommand, word);
  error.similar_subcommands = similar_names(word, subcommand_names(*scope.command));
  return error;
}

}  // namespace

// Each word is, first match wins: a subcommand name, which leaves the command (storing its
// defaults) for that subcommand, or for `help` names the subcommands whose help to show; "--",
// after which every word is a positional; an option word, which takes the next word as its value
// when it needs one and none is attached; else a positional. Only `help` takes positionals, so
// elsewhere one is an error, named an unrecognised subcommand (with suggestions) where the
// command has subcommands, except after "--", where a word is a value and never a subcommand.
ScanOutcome scan_command_line(const CommandDefinition& top,
                              std::span<const std::string> arguments) {
  CommandScope scope{
      .command = &top,
      .usage_name = program_name(arguments.empty() ? "" : arguments.front(), top.name)};
  Cursor cursor{.words = arguments.empty() ? arguments : arguments.subspan(1), .next = 0};
  while (!cursor.done()) {
    const std::string& word = cursor.take();
    if (const CommandDefinition* sub = find_subcommand(*scope.command, word)) {
      if (sub->is_help_subcommand) return help_request(std::move(scope), cursor);
      if (auto error = store_defaults(scope)) return std::move(*error);
      scope = scope.enter(*sub);
    } else if (word == "--") {
      if (!cursor.done()) return error_in(scope, UsageErrorKind::UnexpectedWord, cursor.take());
    } else if (is_option_word(word)) {
      std::expected<OptionUse, UsageError> use = read_option(scope, word, cursor.remaining());
      if (!use) return std::move(use.error());
      const OptionDefinition& option = *use->option;
      if (is_flag(option)) {
        if (const std::optional<std::string_view> attached = use->attached) {
          return error_in(scope, UsageErrorKind::ValueOnFlag, *attached, &option);
        }
        return flag_request(scope, option);
      }
      const std::optional<std::string_view> value =
          use->attached ? use->attached : take_separate_value(cursor);
      if (!value) return missing_value(scope, option, cursor);
      if (auto error = store_value(scope, option, *value)) return std::move(*error);
    } else if (scope.command->subcommands.empty()) {
      return error_in(scope, UsageErrorKind::UnexpectedWord, word);
    } else {
      return unknown_subcommand(scope, word);
    }
  }
  if (auto error = store_defaults(scope)) return std::move(*error);
  return ScanMatch{.subcommand_path = std::move(scope.path)};
}

}  // namespace orvane::platform
