#include "entry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "orvane/portfolio.hpp"
#include "output.hpp"

namespace orvane {
namespace {

std::expected<void, Error> refused_purchase() {
  print_line("a line before the refusal");
  Portfolio account;
  account.available_margin = 106000.0;
  return account.apply_buy("RELIANCE", 100, 2980.0);
}

std::expected<void, Error> succeeding_task() {
  return {};
}

TEST(EntryDeathTest, ErrorIsReportedOnOneLineWithStatusOne) {
  EXPECT_EXIT(std::exit(run_entry(refused_purchase)), ::testing::ExitedWithCode(1),
              "^Error: Insufficient margin! Required: 298000, Available: 106000\n$");
}

TEST(EntryDeathTest, SuccessIsStatusZeroWithNothingOnStandardError) {
  EXPECT_EXIT(std::exit(run_entry(succeeding_task)), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace orvane
