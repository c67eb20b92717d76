// The two front ends run as a user runs them: the whole standard output compared byte for byte,
// with only the measured times masked.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/golden_file.hpp"

namespace orvane::app {
namespace {

using test_support::ChildEnvironment;
using test_support::forced_colour_environment;
using test_support::golden_file;
using test_support::plain_environment;
using test_support::ProcessResult;
using test_support::run_process;

// Starts the built program as a child process, so argument parsing, environment lookup and the
// exit status are tested along with the printing. The caller must hand over an environment each
// time, because the colour rules depend on it.
ProcessResult run_orvane(std::vector<std::string> arguments, ChildEnvironment environment,
                         bool close_stdin = false) {
  return run_process({.program = ORVANE_BINARY,
                      .arguments = std::move(arguments),
                      .environment = std::move(environment),
                      .close_stdin = close_stdin});
}

// Turns each measured figure into a fixed letter, so that a run can be compared with a text
// written in advance. The patterns take digits and dots only: "inf" or "NaN" stays in the text and
// makes the comparison fail, which is why the zero-order test matches its figures itself.
std::string mask_measurements(const std::string& text) {
  static const std::regex latency("Latency: [0-9]+ ns");
  // The micro sign takes more than one byte in UTF-8, and this regex works byte by byte. As an
  // alternative in the group it matches as a sequence; inside square brackets its bytes would
  // count as separate characters.
  static const std::regex wall_clock("Wall-Clock Time  : [0-9.]+(s|ms|\u00b5s|ns)");
  static const std::regex averages("Latency/Order  : [0-9.]+ us \\([0-9.]+ ns\\)");
  static const std::regex throughput("Throughput             : [0-9.]+ orders/sec");
  std::string masked = std::regex_replace(text, latency, "Latency: N ns");
  masked = std::regex_replace(masked, wall_clock, "Wall-Clock Time  : T");
  masked = std::regex_replace(masked, averages, "Latency/Order  : U us (N ns)");
  return std::regex_replace(masked, throughput, "Throughput             : R orders/sec");
}

TEST(PaperSessionEndToEnd, PrintsTheWholeTranscriptWithAndWithoutColour) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool colour;
  };
  // The runs without a subcommand expect the same golden files as "paper-session", which pins the
  // session as the default mode.
  const auto cases = std::to_array<Case>({
      {"paper-session, plain", {"paper-session"}, false},
      {"no subcommand, plain", {}, false},
      {"paper-session, colour forced", {"paper-session"}, true},
      {"no subcommand, colour forced", {}, true},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The session has to reach its end and exit with 0 even with standard input closed.
    const ProcessResult result =
        run_orvane(c.arguments, c.colour ? forced_colour_environment() : plain_environment(),
                   /*close_stdin=*/true);
    // The banner and the session text are joined with nothing between them, so an extra or missing
    // blank line at the seam fails the test.
    const std::string expected =
        c.colour ? golden_file("banner.colour.txt") + golden_file("paper-session.colour.txt")
                 : golden_file("banner.txt") + golden_file("paper-session.txt");
    EXPECT_EQ(mask_measurements(result.out), expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST(PaperSessionEndToEnd, ColourRulesDecideTheClosingLine) {
  ChildEnvironment no_color_wins_without_force = plain_environment();
  // Setting clicolor on top of the plain environment must not bring in a single escape byte.
  no_color_wins_without_force.clicolor = "1";
  EXPECT_EQ(run_orvane({}, no_color_wins_without_force).out.find('\x1b'), std::string::npos);

  ChildEnvironment force_beats_no_color = forced_colour_environment();
  force_beats_no_color.no_color = "1";
  // The escape code comes before the line break because the closing line's text itself begins with
  // that break, so the blank line lies inside the style. The benchmark header is the opposite
  // case.
  EXPECT_NE(run_orvane({}, force_beats_no_color).out.find("\x1b[1;32m\n[\u2714]"),
            std::string::npos);

  ChildEnvironment not_a_terminal{};  // the captured output is a pipe
  EXPECT_EQ(run_orvane({}, not_a_terminal).out.find('\x1b'), std::string::npos);
}

// Builds the expected report in its masked form, so it can be compared only with text that went
// through mask_measurements. The margin is the same for every trade count: benchmark trades are
// not charged to it.
std::string benchmark_report(const std::string& orders, const std::string& trades) {
  return golden_file("banner.txt") + "[*] Initializing In-Memory Order Book for NIFTY50...\n" +
         "[*] Firing " + orders + " match iterations...\n" + "\n>>> BENCHMARK RESULTS <<<\n" +
         "Total Orders Processed : " + orders + "\n" + "Total Trades Executed  : " + trades + "\n" +
         "Total Wall-Clock Time  : T\n" + "Average Latency/Order  : U us (N ns)\n" +
         "Throughput             : R orders/sec\n" + "Virtual Margin Balance : INR 1000000.00\n";
}

TEST(BenchmarkEndToEnd, TradeCountsFollowTheSeededLevels) {
  struct Case {
    std::vector<std::string> arguments;
    const char* orders;
    const char* trades;
  };
  // The first 5000 orders give one trade each, the next 1000 only 667, and the count stops at
  // 15000: 19999 orders are one trade short of it, 20000 reach it, and the 80000 further orders of
  // the default run add none. The rows also cover each accepted spelling of the option, including
  // "-o=20000", where the equals sign is not taken as part of the number.
  const auto cases = std::to_array<Case>({
      {{"benchmark", "--orders", "1"}, "1", "1"},
      {{"benchmark", "-o", "5000"}, "5000", "5000"},
      {{"benchmark", "--orders=6000"}, "6000", "5667"},
      {{"benchmark", "-o19999"}, "19999", "14999"},
      {{"benchmark", "-o=20000"}, "20000", "15000"},
      {{"benchmark"}, "100000", "15000"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orders);
    const ProcessResult result = run_orvane(c.arguments, plain_environment());
    EXPECT_EQ(mask_measurements(result.out), benchmark_report(c.orders, c.trades));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST(BenchmarkEndToEnd, FiguresHaveTheirFixedForms) {
  const ProcessResult result = run_orvane({"benchmark", "-o", "3000"}, plain_environment());
  // Checks the digits that mask_measurements lets through in any number. The wall-clock fraction
  // may not end in a zero, so "12.5ms" and "12ms" match but "12.50ms" does not; the other figures
  // have a fixed count of decimals. Since every row ends in its line break, the three must also
  // follow each other directly.
  static const std::regex rows(
      "Total Wall-Clock Time  : [0-9]+(\\.[0-9]*[1-9])?(s|ms|\u00b5s|ns)\n"
      "Average Latency/Order  : [0-9]+\\.[0-9]{3} us \\([0-9]+\\.[0-9] ns\\)\n"
      "Throughput             : [0-9]+\\.[0-9]{2} orders/sec\n");
  EXPECT_TRUE(std::regex_search(result.out, rows)) << result.out;
}

TEST(BenchmarkEndToEnd, ZeroOrdersPrintNonFiniteFigures) {
  // Zero orders are a valid request, not an error. The average divides the elapsed time by 0,
  // giving inf, and the throughput divides 0 by the elapsed time, giving 0.00; were the elapsed
  // time 0 as well, both would be 0/0, hence the NaN alternatives.
  const ProcessResult result = run_orvane({"benchmark", "--orders", "0"}, plain_environment());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("Total Orders Processed : 0\nTotal Trades Executed  : 0\n"),
            std::string::npos);
  // Some time always passes between two clock reads here, so the averages are infinite.
  static const std::regex figures(
      "Average Latency/Order  : (inf us \\(inf ns\\)|NaN us \\(NaN ns\\))\n"
      "Throughput             : (0\\.00|NaN) orders/sec\n");
  EXPECT_TRUE(std::regex_search(result.out, figures)) << result.out;
}

TEST(BenchmarkEndToEnd, HeaderIsBoldGreenAfterAnUnstyledBlankLine) {
  const ProcessResult result = run_orvane({"benchmark", "-o", "10"}, forced_colour_environment());
  EXPECT_TRUE(result.out.starts_with(golden_file("banner.colour.txt"))) << result.out;
  // Both line breaks stand before the escape code, so the blank line is outside the style, and the
  // reset comes before the header's own line break.
  EXPECT_NE(result.out.find("iterations...\n\n\x1b[1;32m>>> BENCHMARK RESULTS <<<\x1b[0m\n"
                            "Total Orders Processed : 10\n"),
            std::string::npos)
      << result.out;
  // Apart from the banner and the header, every line is plain.
  const std::string after_header = result.out.substr(result.out.find("Total Orders"));
  // The header's reset code lies before "Total Orders", so an escape byte found from there on
  // could only come from one of the result rows.
  EXPECT_EQ(after_header.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace orvane::app
