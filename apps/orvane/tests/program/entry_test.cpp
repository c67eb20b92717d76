/*
 * Checks how run_entry turns a task's result into an exit status and an error report. The tasks
 * below stand for a refusal, a success and a check of the arguments received. run_entry returns
 * the status, so the tests pass it to std::exit inside a death test, where both status and
 * standard error can be matched.
 */
#include "entry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>

#include "orvane/portfolio.hpp"
#include "output.hpp"

namespace orvane {
namespace {

std::expected<void, Error> refused_purchase(std::span<const std::string> /*arguments*/) {
  // Goes to standard output; the pattern in the test covers standard error, where this line must
  // not turn up.
  print_line("a line before the refusal");
  Portfolio account;
  account.available_margin = 106000.0;
  // 100 shares at 2980 need 298000, more than the margin of 106000, so the purchase is refused.
  return account.apply_buy("RELIANCE", 100, 2980.0);
}

std::expected<void, Error> succeeding_task(std::span<const std::string> /*arguments*/) {
  return {};
}

// The task receives main's argument list as owned words, argv[0] first.
std::expected<void, Error> task_checking_its_arguments(std::span<const std::string> arguments) {
  // A mismatch becomes an error and so a non-zero status, which fails the test expecting 0.
  if (arguments.size() != 3 || arguments[0] != "orvane" || arguments[1] != "benchmark" ||
      arguments[2] != "-o") {
    return std::unexpected(Error("unexpected arguments"));
  }
  return {};
}

TEST(EntryDeathTest, ErrorIsReportedOnOneLineWithStatusOne) {
  EXPECT_EXIT(std::exit(run_entry({}, refused_purchase)), ::testing::ExitedWithCode(1),
              "^Error: Insufficient margin! Required: 298000, Available: 106000\n$");
}

TEST(EntryDeathTest, SuccessIsStatusZeroWithNothingOnStandardError) {
  EXPECT_EXIT(std::exit(run_entry({}, succeeding_task)), ::testing::ExitedWithCode(0), "^$");
}

TEST(EntryDeathTest, TaskReceivesMainsArguments) {
  const std::array<const char*, 3> argv{"orvane", "benchmark", "-o"};
  EXPECT_EXIT(std::exit(run_entry(argv, task_checking_its_arguments)), ::testing::ExitedWithCode(0),
              "^$");
}

}  // namespace
}  // namespace orvane
