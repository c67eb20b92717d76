/*
 * Checks the command line inside the test process, without starting the program: which words give
 * which Command, what the orders conversion answers, and which escape codes the screens carry. The
 * screen tests scan the words against the command definition and render the resulting screen in
 * colour.
 */
#include "orvane/app/cli.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orvane/platform/command_scan.hpp"
#include "orvane/platform/command_screen.hpp"

namespace orvane::app {
namespace {

struct AcceptedCase {
  std::vector<std::string> words;
  // Holds nullopt when the line names no subcommand, as the empty word list does.
  std::optional<Command> command;
};

TEST(Cli, MapsAcceptedCommandLinesToTheCommand) {
  // The value may follow as its own word, after "=" or directly after the short option. A plus
  // sign and leading zeros are accepted, and 4294967295 is the largest value allowed.
  const std::vector<AcceptedCase> cases{
      {{}, std::nullopt},
      {{"paper-session"}, PaperSession{}},
      {{"benchmark"}, Benchmark{.orders = 100000}},
      {{"benchmark", "--orders", "0"}, Benchmark{.orders = 0}},
      {{"benchmark", "-o", "4294967295"}, Benchmark{.orders = 4294967295}},
      {{"benchmark", "--orders", "+250"}, Benchmark{.orders = 250}},
      {{"benchmark", "--orders", "00250"}, Benchmark{.orders = 250}},
      {{"benchmark", "--orders=500"}, Benchmark{.orders = 500}},
      {{"benchmark", "-o500"}, Benchmark{.orders = 500}},
      {{"benchmark", "-o=500"}, Benchmark{.orders = 500}},
  };
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // The parser expects the program name as the first word, so it goes in front of the words of
    // the case.
    std::vector<std::string> arguments{"orvane"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Cli::parse(arguments).command, c.command);
  }
}

struct OrdersCase {
  const char* text;
  const char* reason;  // empty when the value is accepted
};

// The text must first parse as an integer, and only then is its range checked: "4294967296" and
// "-1" parse and fail on range, while the twenty-digit values are already too long to parse.
constexpr std::array<OrdersCase, 9> kOrdersCases{{
    {"100000", ""},
    {"", "cannot parse integer from empty string"},
    {"1e5", "invalid digit found in string"},
    {"10,000", "invalid digit found in string"},
    {"1 000", "invalid digit found in string"},
    {"99999999999999999999", "number too large to fit in target type"},
    {"-99999999999999999999", "number too small to fit in target type"},
    {"4294967296", "4294967296 is not in 0..=4294967295"},
    {"-1", "-1 is not in 0..=4294967295"},
}};

TEST(Cli, OrdersConversionGivesTheExactReason) {
  for (const OrdersCase& c : kOrdersCases) {
    SCOPED_TRACE(c.text);
    const auto converted = convert_orders(c.text);
    // An accepted row is compared with 100000, not with its own text, so a further accepted row
    // needs its expected number added.
    if (std::string_view(c.reason).empty()) {
      ASSERT_TRUE(converted.has_value());
      EXPECT_EQ(*converted, 100000u);
    } else {
      ASSERT_FALSE(converted.has_value());
      EXPECT_EQ(converted.error(), c.reason);
    }
  }
}

std::string coloured_screen(const std::vector<std::string>& words) {
  std::uint32_t orders = 0;
  const platform::CommandDefinition definition = command_definition(orders);
  const auto screen =
      platform::screen_for(definition, platform::scan_command_line(definition, words));
  // When the words give no screen, the marker makes the comparison fail with a readable text
  // instead of reading an empty optional.
  return screen ? screen->text.render(true) : "<match>";
}

TEST(Cli, HelpScreenCarriesItsStylesWhenColourIsOn) {
  EXPECT_EQ(coloured_screen({"orvane", "benchmark", "--help"}),
            "Run institutional sub-microsecond limit order book benchmark\n\n"
            "\x1b[1;4mUsage:\x1b[0m \x1b[1morvane benchmark\x1b[0m [OPTIONS]\n\n"
            "\x1b[1;4mOptions:\x1b[0m\n"
            "  \x1b[1m-o\x1b[0m, \x1b[1m--orders\x1b[0m <ORDERS>  [default: 100000]\n"
            "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m             Print help\n");
}

TEST(Cli, InvalidValueScreenMarksTheValueAndTheOption) {
  EXPECT_EQ(coloured_screen({"orvane", "benchmark", "-o", "x"}),
            "\x1b[1;31merror:\x1b[0m invalid value '\x1b[33mx\x1b[0m' for "
            "'\x1b[1m--orders <ORDERS>\x1b[0m': invalid digit found in string\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");
}

}  // namespace
}  // namespace orvane::app
