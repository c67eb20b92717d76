/*
 * Checks how run_entry turns a task's result into an exit status and a report on standard error.
 * Each case runs in a child process that exits with the returned status, so the status and the
 * error text are judged together.
 */
#include "orvane/app/entry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "orvane/app/output.hpp"
#include "orvane/portfolio.hpp"
#include "support/scoped_environment_variable.hpp"

namespace orvane::app {
namespace {

// Fails on purpose: 100 shares at 2980 need 298000, more than the margin of 106000. The line
// printed first goes through the program's output, and the anchored patterns below show that it
// does not end up on standard error.
std::expected<void, Error> refused_purchase(std::span<const std::string> /*arguments*/) {
  print_line("a line before the refusal");
  Portfolio account;
  account.available_margin = 106000.0;
  return account.apply_buy("RELIANCE", 100, 2980.0);
}

std::expected<void, Error> succeeding_task(std::span<const std::string> /*arguments*/) {
  return {};
}

// The task receives main's argument list as owned words, argv[0] first.
std::expected<void, Error> task_checking_its_arguments(std::span<const std::string> arguments) {
  // The size is tested first, so the indexed reads stay in range. A mismatch returns an error,
  // which the test sees as status 1 instead of 0.
  if (arguments.size() != 3 || arguments[0] != "orvane" || arguments[1] != "benchmark" ||
      arguments[2] != "-o") {
    return std::unexpected(Error("unexpected arguments"));
  }
  return {};
}

TEST(EntryDeathTest, ErrorIsReportedOnOneLineWithStatusOne) {
  // The anchors make the pattern cover the whole of standard error, so an extra line before or
  // after the report fails the test.
  EXPECT_EXIT(std::exit(run_entry({}, refused_purchase)), ::testing::ExitedWithCode(1),
              "^Error: Insufficient margin! Required: 298000, Available: 106000\n$");
}

// The backtrace switch is read once per process, so each case runs in a freshly started child.
TEST(EntryDeathTest, ErrorReportIsOneLineWhateverTheBacktraceSwitchSaysButOneOrFull) {
  // This style runs the test binary again instead of only forking, so the child does not inherit a
  // switch that was already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The switch is compared exactly: "true" and "FULL" leave the trace off just as an unset, empty
  // or "0" value does.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"0"}, std::optional<std::string>{"true"},
        std::optional<std::string>{"FULL"}}) {
    SCOPED_TRACE(value.value_or("unset"));
    // Must be set before the child starts, which then inherits it.
    const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", value);
    EXPECT_EXIT(std::exit(run_entry({}, refused_purchase)), ::testing::ExitedWithCode(1),
                "^Error: Insufficient margin! Required: 298000, Available: 106000\n$");
  }
}

// The trace is the one captured where the error was created: "1" starts it in the account's
// purchase, which refused it, and ends it at main; "full" adds the capturing frames and
// addresses, out to _start.
TEST(EntryDeathTest, BacktraceSwitchAddsTheTraceOfTheRefusal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;
    const char* trace;
  };
  // The repeated group allows other frames between the named ones. With "1", frame 0 must be the
  // purchase itself; with "full", the Error constructor must come directly before it.
  const auto cases = std::to_array<Case>({
      {"1",
       "   0: orvane::Portfolio::apply_buy\\(std::basic_string_view<[^\n]*\\)\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: orvane::app::run_entry\\([^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: main\n$"},
      {"full",
       "([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} orvane::base::capture_stack_frames\\([^\n]*\n"
       "([ 0-9]+: [^\n]*\n)*"
       "[ 0-9]+: 0x[0-9a-f]{16} orvane::Error::Error\\([^\n]*\n"
       "[ 0-9]+: 0x[0-9a-f]{16} orvane::Portfolio::apply_buy\\([^\n]*\\)\\+0x[0-9a-f]+ "
       "\\([^\n]*\\)\n([ 0-9]+: [^\n]*\n)*[ 0-9]+: 0x[0-9a-f]{16} _start\\+0x[^\n]*\n$"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", c.value);
    EXPECT_EXIT(std::exit(run_entry({}, refused_purchase)), ::testing::ExitedWithCode(1),
                std::string("^Error: Insufficient margin! Required: 298000, Available: 106000\n"
                            "stack backtrace:\n") +
                    c.trace);
  }
}

TEST(EntryDeathTest, SuccessIsStatusZeroWithNothingOnStandardError) {
  // The empty pattern between anchors demands that nothing at all was written to standard error.
  EXPECT_EXIT(std::exit(run_entry({}, succeeding_task)), ::testing::ExitedWithCode(0), "^$");
}

TEST(EntryDeathTest, TaskReceivesMainsArguments) {
  const std::array<const char*, 3> argv{"orvane", "benchmark", "-o"};
  EXPECT_EXIT(std::exit(run_entry(argv, task_checking_its_arguments)), ::testing::ExitedWithCode(0),
              "^$");
}

}  // namespace
}  // namespace orvane::app
