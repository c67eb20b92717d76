/*
 * Feeds word lists to the command-line scanner for a small test tool and checks whether each ends
 * in a match, a help or version request, or a usage error. Every case goes through scan, which
 * supplies the program path and a place for the count option, then returns the outcome together
 * with that count. The tests are mostly tables: each row names the words and the expected result,
 * and the loop picks the matching alternative out of the outcome before comparing its fields.
 */
#include "orvane/platform/command_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/tool_definition.hpp"

namespace orvane::platform {
namespace {

// What a scan of `tool` followed by `words` ends in, and the count it stored (-1: none).
struct Scanned {
  ScanOutcome outcome;
  std::int64_t count = -1;
};

// Takes the words by value because it puts the program path in front of them, where a command line
// carries it.
Scanned scan(std::vector<std::string> words) {
  words.insert(words.begin(), "/opt/tool");
  Scanned scanned;
  // The definition is bound to scanned.count, so `scanned` has to exist before the scan that may
  // store into it.
  scanned.outcome = scan_command_line(tool_definition(scanned.count), words);
  return scanned;
}

struct ValueCase {
  std::vector<std::string> words;
  std::int64_t count;
};

TEST(CommandScan, AcceptsEveryValueSpelling) {
  // The first row gives no option and so shows the default of 7. The last shows that a plus sign
  // and a leading zero are accepted: "+05" is 5.
  const std::vector<ValueCase> cases{
      {{"run"}, 7},
      {{"run", "--count", "5"}, 5},
      {{"run", "--count=5"}, 5},
      {{"run", "-n", "5"}, 5},
      {{"run", "-n5"}, 5},
      {{"run", "-n=5"}, 5},
      {{"run", "-n", "+05"}, 5},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Scanned scanned = scan(c.words);
    const auto* match = std::get_if<ScanMatch>(&scanned.outcome);
    // get_if gives null for any other outcome, so this must stop the test before the pointer is
    // used.
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->subcommand_path, std::vector<std::string>{"run"});
    EXPECT_EQ(scanned.count, c.count);
  }
}

TEST(CommandScan, NoWordsIsAMatchWithoutSubcommandThatStoresNoDefault) {
  const Scanned scanned = scan({});
  const auto* match = std::get_if<ScanMatch>(&scanned.outcome);
  ASSERT_NE(match, nullptr);
  EXPECT_TRUE(match->subcommand_path.empty());
  EXPECT_EQ(scanned.count, -1);  // `run` was not chosen, so its default was not stored
}

TEST(CommandScan, FirstHelpOrVersionRequestEndsTheScan) {
  struct RequestCase {
    std::vector<std::string> words;
    std::vector<std::string> help_path;  // empty with is_version
    bool is_version;
  };
  // Words after a help or version flag are not examined, so "--bogus" raises no error. Words after
  // the `help` subcommand do count: they form the path of the command to explain, and "help help"
  // explains `help` itself.
  const std::vector<RequestCase> cases{
      {{"-h"}, {}, false},
      {{"--help", "--bogus"}, {}, false},
      {{"help"}, {}, false},
      {{"help", "run"}, {"run"}, false},
      {{"run", "-h"}, {"run"}, false},
      {{"run", "-n", "5", "--help"}, {"run"}, false},
      {{"help", "help"}, {"help"}, false},
      {{"-V"}, {}, true},
      {{"--version", "run"}, {}, true},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // Kept in a local because get_if returns a pointer into it.
    const ScanOutcome outcome = scan(c.words).outcome;
    if (c.is_version) {
      EXPECT_TRUE(std::holds_alternative<VersionRequest>(outcome));
      continue;
    }
    const auto* help = std::get_if<HelpRequest>(&outcome);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->subcommand_path, c.help_path);
  }
}

// The suggestion of an error in one line: "sub --name", "--name", or subcommand names joined by
// ", ".
std::string suggestion_of(const UsageError& error) {
  // An option suggestion wins over subcommand names. Option "count" under "run" gives "run
  // --count", with no subcommand just "--count", and an error without suggestions gives an empty
  // string.
  if (error.similar_option) {
    const OptionSuggestion& option = *error.similar_option;
    return (option.subcommand.empty() ? "" : option.subcommand + " ") + "--" + option.long_name;
  }
  std::string names;
  for (const std::string& name : error.similar_subcommands)
    names += (names.empty() ? "" : ", ") + name;
  return names;
}

struct ErrorCase {
  std::vector<std::string> words;
  UsageErrorKind kind;
  // Just the part at fault, not the whole argument: "-x" from "-xn", "--cont" from "--cont=1", "2"
  // from "-n2". It is empty when a value is missing.
  const char* word;
  const char* option;      // long name of the option concerned, empty for none
  const char* usage_name;  // names the command in error
  const char* suggestion;  // as suggestion_of writes it
};

TEST(CommandScan, ReportsWhatIsWrongAndInWhichCommand) {
  using Kind = UsageErrorKind;
  // The command named is the one reached when the error occurs. "--count" before any subcommand is
  // therefore an error of "tool", although `stop` follows, and the suggestion points to `run`,
  // which has that option.
  const std::vector<ErrorCase> cases{
      {{"rum"}, Kind::UnknownSubcommand, "rum", "", "tool", "run"},
      {{"help", "run", "deeper"}, Kind::UnknownSubcommand, "deeper", "", "tool run", ""},
      {{"stop", "--", "run"}, Kind::UnexpectedWord, "run", "", "tool stop", ""},
      {{"run", "-xn"}, Kind::UnknownShortOption, "-x", "", "tool run", ""},
      {{"run", "-n", "1", "--cuont", "2"},
       Kind::UnknownLongOption,
       "--cuont",
       "",
       "tool run",
       "--count"},
      {{"--count", "1", "stop", "run"},
       Kind::UnknownLongOption,
       "--count",
       "",
       "tool",
       "run --count"},
      {{"run", "-n", "x"}, Kind::InvalidValue, "x", "count", "tool run", ""},
      {{"run", "-n", "1", "-n2"}, Kind::RepeatedOption, "2", "count", "tool run", ""},
      {{"run", "--help=no"}, Kind::ValueOnFlag, "no", "help", "tool run", ""},
      // A value does not start with a hyphen. A known option in its place leaves the value
      // missing; an unknown one is the likelier mistake, and is reported instead.
      {{"run", "-n"}, Kind::MissingValue, "", "count", "tool run", ""},
      {{"run", "-n", "--"}, Kind::MissingValue, "", "count", "tool run", ""},
      {{"run", "-n", "-h"}, Kind::MissingValue, "", "count", "tool run", ""},
      {{"run", "-n", "--cont=1"}, Kind::UnknownLongOption, "--cont", "", "tool run", "--count"},
      {{"run", "--count", "-y"}, Kind::UnknownShortOption, "-y", "", "tool run", ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const ScanOutcome outcome = scan(c.words).outcome;
    const auto* error = std::get_if<UsageError>(&outcome);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_EQ(error->word, c.word);
    EXPECT_EQ(error->option.long_name, c.option);
    EXPECT_EQ(error->usage_name, c.usage_name);
    // Compared even where no suggestion is expected, so an unwanted one fails the row too.
    EXPECT_EQ(suggestion_of(*error), c.suggestion);
  }
}

}  // namespace
}  // namespace orvane::platform
