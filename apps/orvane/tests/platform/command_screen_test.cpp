/*
 * Compares what a command line produces when it ends in a screen instead of a match: the text, the
 * output stream and the exit status. Cases go through screen_of, which builds the definition with
 * tool_definition, scans the words and hands the scan to screen_for; the text is then rendered
 * with or without colour. Expected texts are compared whole, so a changed blank line, tip or usage
 * line fails its case. Command and option names come from tool_definition, so a change there has
 * to be matched here.
 */
#include "orvane/platform/command_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvane/platform/command_scan.hpp"
#include "support/tool_definition.hpp"

namespace orvane::platform {
namespace {

// The screen for `tool` followed by `words`; a scan that ends in a match fails the test.
Screen screen_of(std::vector<std::string> words) {
  // -1 lies outside the 0..=99 that the count option accepts, so no accepted command line could
  // have set it. The tests here look at screens and do not read it back.
  std::int64_t count = -1;
  const CommandDefinition definition = tool_definition(count);
  // The scan takes a full argument list with the program path first, so cases give just the words
  // after it. The expected screens say "tool", without this directory.
  words.insert(words.begin(), "/opt/tool");
  std::optional<Screen> screen = screen_for(definition, scan_command_line(definition, words));
  // An empty optional means that the scan matched. ADD_FAILURE marks the test as failed but
  // carries on, since the fatal ASSERT macros need a function returning void; the default Screen
  // gives the caller something to compare.
  if (!screen) {
    ADD_FAILURE() << "a match, not a screen";
    return Screen{};
  }
  return *screen;
}

// Drops stream and exit status; a test that needs those calls screen_of itself.
std::string plain_screen(const std::vector<std::string>& words) {
  return screen_of(words).text.render(false);
}

// The words leave out the program path, which screen_of adds; the screen is the text rendered
// without colour, with its final line feed.
struct ErrorCase {
  std::vector<std::string> words;
  const char* screen;
};

// The usage line belongs to the command the scan had reached: "run extra" shows "tool run
// [OPTIONS]", while "--count 1 run" fails before run is entered and shows "tool [COMMAND]". Errors
// about a missing or invalid value carry no usage line.
TEST(CommandScreen, ShowsEachKindOfUsageError) {
  const std::vector<ErrorCase> cases{
      {{"rum"},
       "error: unrecognized subcommand 'rum'\n\n  tip: a similar subcommand exists: 'run'\n\n"
       "Usage: tool [COMMAND]\n\nFor more information, try '--help'.\n"},
      {{"xyz"},
       "error: unrecognized subcommand 'xyz'\n\nUsage: tool [COMMAND]\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "extra"},
       "error: unexpected argument 'extra' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-x"},
       "error: unexpected argument '-x' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      // An unknown short name is quoted as one character: whole when it is well-formed UTF-8,
      // byte by byte when it is not.
      {{"run", "-\xc3\xa9x"},
       "error: unexpected argument '-\xc3\xa9' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-\xc3x"},
       "error: unexpected argument '-\xc3' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      // A hyphenated word after an option is an option, not its value.
      {{"run", "--count", "-1"},
       "error: unexpected argument '-1' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "--count"},
       "error: a value is required for '--count <COUNT>' but none was supplied\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-n", "--help"},
       "error: a value is required for '--count <COUNT>' but none was supplied\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-n", "1", "--count=2"},
       "error: the argument '--count <COUNT>' cannot be used multiple times\n\n"
       "Usage: tool run [OPTIONS]\n\nFor more information, try '--help'.\n"},
      // A lone "-" is a value like any other word.
      {{"run", "-n", "-"},
       "error: invalid value '-' for '--count <COUNT>': invalid digit found in string\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-n="},
       "error: invalid value '' for '--count <COUNT>': cannot parse integer from empty string\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "-n", "100"},
       "error: invalid value '100' for '--count <COUNT>': 100 is not in 0..=99\n\n"
       "For more information, try '--help'.\n"},
      // A close long name is suggested, and the usage line then shows the option.
      {{"run", "--cuont", "1"},
       "error: unexpected argument '--cuont' found\n\n  tip: a similar argument exists: "
       "'--count'\n\nUsage: tool run --count <COUNT>\n\nFor more information, try '--help'.\n"},
      // An option of a subcommand given before that subcommand is pointed out.
      {{"--count", "1", "run"},
       "error: unexpected argument '--count' found\n\n  tip: 'run --count' exists\n\n"
       "Usage: tool [COMMAND]\n\nFor more information, try '--help'.\n"},
      {{"run", "--version"},
       "error: unexpected argument '--version' found\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"run", "--help=yes"},
       "error: unexpected value 'yes' for '--help' found; no more were expected\n\n"
       "Usage: tool run [OPTIONS]\n\nFor more information, try '--help'.\n"},
      {{"help", "run", "deeper"},
       "error: unrecognized subcommand 'deeper'\n\nUsage: tool run [OPTIONS]\n\n"
       "For more information, try '--help'.\n"},
      {{"stop", "--", "run"},
       "error: unexpected argument 'run' found\n\nUsage: tool stop\n\n"
       "For more information, try '--help'.\n"},
  };
  for (const ErrorCase& c : cases) {
    // All cases share the expectations below, so the trace is what tells which words failed.
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Screen screen = screen_of(c.words);
    EXPECT_EQ(screen.stream, StandardStream::Error);
    EXPECT_EQ(screen.exit_status, 2);
    EXPECT_EQ(screen.text.render(false), c.screen);
  }
}

TEST(CommandScreen, HelpAndVersionScreensGoToStandardOutputWithStatusZero) {
  // The vector type is spelled out because a range-based for cannot deduce an element type from
  // nested braces.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-V"}}) {
    SCOPED_TRACE(words.front());
    const Screen screen = screen_of(words);
    EXPECT_EQ(screen.stream, StandardStream::Output);
    EXPECT_EQ(screen.exit_status, 0);
  }
  // The version flag works at the top level, whereas "run --version" is a usage error in the table
  // above.
  EXPECT_EQ(plain_screen({"--version"}), "tool 2.0.0\n");
  // The usage line of stop has no [OPTIONS], although --help is still listed under Options.
  EXPECT_EQ(plain_screen({"stop", "--help"}),
            "Stop it\n\nUsage: tool stop\n\nOptions:\n  -h, --help  Print help\n");
}

// Without its escapes this is the first text of the error table. The quote marks stay outside the
// styling: the rejected word is yellow (33) and the suggested one green (32), each reset before
// the closing quote.
TEST(CommandScreen, ErrorScreenCarriesItsStylesWhenColourIsOn) {
  EXPECT_EQ(screen_of({"rum"}).text.render(true),
            "\x1b[1;31merror:\x1b[0m unrecognized subcommand '\x1b[33mrum\x1b[0m'\n\n"
            "  \x1b[32mtip:\x1b[0m a similar subcommand exists: '\x1b[32mrun\x1b[0m'\n\n"
            "\x1b[1;4mUsage:\x1b[0m \x1b[1mtool\x1b[0m [COMMAND]\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");
}

}  // namespace
}  // namespace orvane::platform
