// Runs the built program and compares what it prints, where, and how it ends.

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/golden_file.hpp"

namespace orvane::app {
namespace {

using test_support::ChildEnvironment;
using test_support::golden_file;
using test_support::ProcessResult;

// Sets argv[0] to "orvane" so that the usage lines in the expected screens do not depend on where
// the binary was built. Tests that need another name or environment call run_process directly.
ProcessResult run(const std::vector<std::string>& arguments,
                  ChildEnvironment environment = test_support::plain_environment()) {
  return test_support::run_process({.program = ORVANE_BINARY,
                                    .arguments = arguments,
                                    .argv0 = "orvane",
                                    .environment = std::move(environment)});
}

// The usage line says orvane.exe because the help test starts the program through a link of that
// name. The text is compared byte for byte, so column widths and the final line feed count.
constexpr const char* kTopHelp =
    "Orvane - Sub-5us Limit Order Book Zero-Cloud Trading Simulator & Backtester\n"
    "\n"
    "Usage: orvane.exe [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  benchmark      Run institutional sub-microsecond limit order book benchmark\n"
    "  paper-session  Launch interactive paper trading session with INR 10,00,000 virtual "
    "capital\n"
    "  help           Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version\n";

// The usage line has [OPTIONS] because --orders takes a value. The help flag alone does not bring
// it in, as the paper-session screen shows.
constexpr const char* kBenchmarkHelp =
    "Run institutional sub-microsecond limit order book benchmark\n"
    "\n"
    "Usage: orvane.exe benchmark [OPTIONS]\n"
    "\n"
    "Options:\n"
    "  -o, --orders <ORDERS>  [default: 100000]\n"
    "  -h, --help             Print help\n";

// The descriptions line up behind the widest entry of this screen, so --help is followed by two
// spaces here but by more in the benchmark screen.
constexpr const char* kPaperSessionHelp =
    "Launch interactive paper trading session with INR 10,00,000 virtual capital\n"
    "\n"
    "Usage: orvane.exe paper-session\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// One command line and the full text it must print on standard output.
struct ScreenCase {
  std::vector<std::string> arguments;
  const char* screen;
};

TEST(CommandLineEndToEnd, HelpScreensNameTheProgramFileAndExitZero) {
  // Lives outside the loop because each run below starts the program through its path.
  const test_support::NamedLink link(ORVANE_BINARY, "orvane.exe");
  // Help can be asked for by flag or through the help subcommand, and both must give the same
  // screen. A flag after valid options still wins: "--orders 5 --help" prints help and runs
  // nothing.
  const std::vector<ScreenCase> cases{
      {{"--help"}, kTopHelp},
      {{"-h"}, kTopHelp},
      {{"help"}, kTopHelp},
      {{"benchmark", "--help"}, kBenchmarkHelp},
      {{"benchmark", "-h"}, kBenchmarkHelp},
      {{"help", "benchmark"}, kBenchmarkHelp},
      {{"benchmark", "--orders", "5", "--help"}, kBenchmarkHelp},
      {{"paper-session", "--help"}, kPaperSessionHelp},
      {{"help", "paper-session"}, kPaperSessionHelp},
      {{"help", "help"},
       "Print this message or the help of the given subcommand(s)\n"
       "\n"
       "Usage: orvane.exe help [COMMAND]...\n"
       "\n"
       "Arguments:\n"
       "  [COMMAND]...  Print help for the subcommand(s)\n"},
      // The version line names the command, not the file.
      {{"--version"}, "orvane 1.0.0\n"},
      {{"-V"}, "orvane 1.0.0\n"},
      {{"--version", "benchmark"}, "orvane 1.0.0\n"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // No NO_COLOR value is given and CI is set, yet the expected screens hold no escape codes, so
    // plain output here must come from the program's own choice.
    const ProcessResult result = test_support::run_process(
        {.program = link.path.string(),
         .arguments = c.arguments,
         .environment = ChildEnvironment{.no_color = std::nullopt, .ci = "true"}});
    EXPECT_EQ(result.out, c.screen);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

// Builds the uncoloured error screen from its parts. An empty tip or usage drops that section
// together with its blank line: with both empty, the message is followed by one blank line and the
// closing hint.
std::string usage_error(const std::string& message, const std::string& tip,
                        const std::string& usage) {
  std::string screen = "error: " + message + "\n";
  // Each section brings its own leading line feed, which is what makes the blank line before it.
  if (!tip.empty()) screen += "\n  tip: " + tip + "\n";
  if (!usage.empty()) screen += "\nUsage: " + usage + "\n";
  return screen + "\nFor more information, try '--help'.\n";
}

// A value that fails conversion gets neither a tip nor a usage line, unlike the
// unexpected-argument errors.
std::string invalid_orders(const std::string& value, const std::string& reason) {
  return usage_error("invalid value '" + value + "' for '--orders <ORDERS>': " + reason, "", "");
}

// Standard output must stay empty, which shows that the command line is judged before the banner
// is printed. Status 2 keeps usage errors apart from status 1, which run_entry gives for a failed
// task.
TEST(CommandLineEndToEnd, UsageErrorsGoToStandardErrorWithStatusTwoAndNoBanner) {
  const std::string top_usage = "orvane [COMMAND]";
  const std::string benchmark_usage = "orvane benchmark [OPTIONS]";
  // Pairs each command line with its whole error screen. How a value is attached matters:
  // "--orders -1" is refused as an unexpected argument, since -1 looks like an option, while
  // "--orders=-1" reaches the conversion and fails on range. Names are case-sensitive, so
  // "Benchmark" is only offered a suggestion. When the wrong word resembles a known option of the
  // subcommand, the usage line shows that option instead of [OPTIONS].
  const std::vector<std::pair<std::vector<std::string>, std::string>> table{
      {{"bench"},
       usage_error("unrecognized subcommand 'bench'", "a similar subcommand exists: 'benchmark'",
                   top_usage)},
      {{"paper"},
       usage_error("unrecognized subcommand 'paper'",
                   "a similar subcommand exists: 'paper-session'", top_usage)},
      {{"Benchmark"},
       usage_error("unrecognized subcommand 'Benchmark'",
                   "a similar subcommand exists: 'benchmark'", top_usage)},
      {{"trade"}, usage_error("unrecognized subcommand 'trade'", "", top_usage)},
      {{"--orders", "5", "benchmark"},
       usage_error("unexpected argument '--orders' found", "'benchmark --orders' exists",
                   top_usage)},
      {{"--Orders"}, usage_error("unexpected argument '--Orders' found", "", top_usage)},
      {{"benchmark", "--Orders", "5"},
       usage_error("unexpected argument '--Orders' found", "a similar argument exists: '--orders'",
                   "orvane benchmark --orders <ORDERS>")},
      {{"paper-session", "--orders", "5"},
       usage_error("unexpected argument '--orders' found", "", "orvane paper-session")},
      {{"benchmark", "--version"},
       usage_error("unexpected argument '--version' found", "", benchmark_usage)},
      {{"benchmark", "-V"}, usage_error("unexpected argument '-V' found", "", benchmark_usage)},
      {{"benchmark", "500"}, usage_error("unexpected argument '500' found", "", benchmark_usage)},
      {{"benchmark", "--orders", "-1"},
       usage_error("unexpected argument '-1' found", "", benchmark_usage)},
      {{"benchmark", "-o", "5", "-o", "6"},
       usage_error("the argument '--orders <ORDERS>' cannot be used multiple times", "",
                   benchmark_usage)},
      {{"benchmark", "--orders"},
       usage_error("a value is required for '--orders <ORDERS>' but none was supplied", "", "")},
      {{"benchmark", "-o"},
       usage_error("a value is required for '--orders <ORDERS>' but none was supplied", "", "")},
      {{"benchmark", "--orders", "4294967296"},
       invalid_orders("4294967296", "4294967296 is not in 0..=4294967295")},
      {{"benchmark", "--orders=-1"}, invalid_orders("-1", "-1 is not in 0..=4294967295")},
      {{"benchmark", "--orders", "1e5"}, invalid_orders("1e5", "invalid digit found in string")},
      {{"benchmark", "--orders", "10,000"},
       invalid_orders("10,000", "invalid digit found in string")},
      {{"benchmark", "--orders", "1 000"},
       invalid_orders("1 000", "invalid digit found in string")},
      {{"benchmark", "--orders", ""}, invalid_orders("", "cannot parse integer from empty string")},
      {{"benchmark", "--orders="}, invalid_orders("", "cannot parse integer from empty string")},
      {{"benchmark", "--orders", "99999999999999999999"},
       invalid_orders("99999999999999999999", "number too large to fit in target type")},
      {{"benchmark", "--orders=-99999999999999999999"},
       invalid_orders("-99999999999999999999", "number too small to fit in target type")},
      {{"help", "trade"}, usage_error("unrecognized subcommand 'trade'", "", top_usage)},
      // After "--" a word is a value, never a subcommand.
      {{"--", "benchmark"}, usage_error("unexpected argument 'benchmark' found", "", top_usage)},
      {{"--", "help"}, usage_error("unexpected argument 'help' found", "", top_usage)},
      {{"--", "bench"}, usage_error("unexpected argument 'bench' found", "", top_usage)},
  };
  for (const auto& [arguments, screen] : table) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.err, screen);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 2);
  }
}

TEST(CommandLineEndToEnd, ScreensFollowTheirOwnColourRule) {
  // Bold and underline combine to "1;4" for the heading, and the bad word and the suggestion have
  // colours of their own. The quotes around them stay outside the styling, and [COMMAND] stays
  // plain next to the bold program name.
  const std::string coloured_error =
      "\x1b[1;31merror:\x1b[0m unrecognized subcommand '\x1b[33mbench\x1b[0m'\n\n"
      "  \x1b[32mtip:\x1b[0m a similar subcommand exists: '\x1b[32mbenchmark\x1b[0m'\n\n"
      "\x1b[1;4mUsage:\x1b[0m \x1b[1morvane\x1b[0m [COMMAND]\n\n"
      "For more information, try '\x1b[1m--help\x1b[0m'.\n";
  // Standard error is captured by the test, so colour appears here because the environment forces
  // it.
  EXPECT_EQ(run({"bench"}, test_support::forced_colour_environment()).err, coloured_error);
  // CLICOLOR_FORCE=0 still forces the screens, though it does not force the program's lines.
  EXPECT_EQ(run({"bench"}, ChildEnvironment{.clicolor_force = "0"}).err, coloured_error);
  // NO_COLOR wins over CLICOLOR_FORCE for the screens.
  const ProcessResult plain =
      run({"bench"}, ChildEnvironment{.no_color = "1", .clicolor_force = "1"});
  // Looks for the escape byte alone, since a single one is enough to show that styling got
  // through.
  EXPECT_EQ(plain.err.find('\x1b'), std::string::npos);
}

TEST(CommandLineEndToEnd, EveryModeStartsWithTheBannerAndSucceeds) {
  // The three ways to reach a mode: no subcommand, paper-session and benchmark. Zero orders keep
  // the benchmark run short and still take it through its normal start and end.
  const std::vector<std::vector<std::string>> mode_lines{
      {}, {"paper-session"}, {"benchmark", "--orders", "0"}};
  for (const std::vector<std::string>& arguments : mode_lines) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult plain = run(arguments);
    // Compares just the beginning, because what follows differs between modes and can hold
    // measured times.
    EXPECT_TRUE(plain.out.starts_with(golden_file("banner.txt"))) << plain.out;
    EXPECT_EQ(plain.exit_status, 0);
    EXPECT_EQ(plain.err, "");
    // The same words run again with colour forced, where the banner must match the golden file
    // that contains the escape codes.
    const ProcessResult coloured = run(arguments, test_support::forced_colour_environment());
    EXPECT_TRUE(coloured.out.starts_with(golden_file("banner.colour.txt"))) << coloured.out;
    EXPECT_EQ(coloured.exit_status, 0);
  }
}

TEST(CommandLineEndToEnd, RunsWithStandardInputClosedAndAChosenWorkerCount) {
  // Standard input is closed before the start, so a run that depended on reading it would not end
  // with status 0. The worker count of 3 is a valid setting and must be accepted without changing
  // how the output begins.
  ProcessResult result = test_support::run_process(
      {.program = ORVANE_BINARY,
       .arguments = {"benchmark", "-o", "0"},
       .environment = ChildEnvironment{.no_color = "1", .extra = {{"ORVANE_WORKER_THREADS", "3"}}},
       .close_stdin = true});
  EXPECT_TRUE(result.out.starts_with(golden_file("banner.txt"))) << result.out;
  EXPECT_EQ(result.exit_status, 0);
}

// Started through the dynamic loader, the program still sees its own argument list.
TEST(CommandLineEndToEnd, RunsThroughTheDynamicLoader) {
  // This path exists on x86-64 Linux with glibc; where it cannot be executed, the test is skipped
  // instead of failing.
  const char* loader = "/lib64/ld-linux-x86-64.so.2";
  if (::access(loader, X_OK) != 0) GTEST_SKIP() << "no " << loader << " here";
  // The loader takes the program's path as its first argument and hands the remaining words on. A
  // program that took the loader's own list for its arguments would see its path as a subcommand
  // and report an error.
  const auto through_loader = [loader](const std::vector<std::string>& words) {
    std::vector<std::string> arguments{ORVANE_BINARY};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return test_support::run_process({.program = loader,
                                      .arguments = arguments,
                                      .environment = test_support::plain_environment()});
  };
  // The version goes through the normal parse, so the exact line also shows that no extra word was
  // seen.
  const ProcessResult version = through_loader({"--version"});
  EXPECT_EQ(version.out, "orvane 1.0.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
  // The usage line must name the program, not the loader that started it, and the typo must be
  // reported as the first word.
  const ProcessResult typo = through_loader({"bench"});
  EXPECT_EQ(typo.err, usage_error("unrecognized subcommand 'bench'",
                                  "a similar subcommand exists: 'benchmark'", "orvane [COMMAND]"));
  EXPECT_EQ(typo.exit_status, 2);
}

}  // namespace
}  // namespace orvane::app
