/*
 * Checks the exact bytes print_banner writes, with colour off and forced on. Each test prints in a
 * forked child, so the variables that decide on colour are set before the banner runs and do not
 * leak into other tests.
 */
#include "banner.hpp"

#include <gtest/gtest.h>

#include <string>

#include "child_capture.hpp"

namespace orvane {
namespace {

const std::string rule(80, '=');
const std::string title = "   ORVANE (orvane) \xe2\x80\x94 HIGH-SPEED TRADING SIMULATOR";
const std::string subtitle =
    "   Zero-Cloud Architecture | Sub-5us LOB | INR 10,00,000 Virtual Capital";

TEST(Banner, IsFourPlainLinesAndAnEmptyLineWithoutColour) {
  const std::string printed =
      test_support::capture_output_in_child({{"NO_COLOR", "1"}}, print_banner);
  EXPECT_EQ(printed, rule + "\n" + title + "\n" + subtitle + "\n" + rule + "\n\n");
}

TEST(Banner, StylesEachLineAndKeepsTheLastLineFeedInsideTheStyling) {
  const std::string printed =
      test_support::capture_output_in_child({{"CLICOLOR_FORCE", "1"}}, print_banner);
  // The last rule is styled together with its own line feed, so the reset lands on the line that
  // is otherwise empty.
  EXPECT_EQ(printed, "\x1b[36m" + rule + "\x1b[0m\n" +          //
                         "\x1b[1;36m" + title + "\x1b[0m\n" +   //
                         "\x1b[33m" + subtitle + "\x1b[0m\n" +  //
                         "\x1b[36m" + rule + "\n\x1b[0m\n");
}

}  // namespace
}  // namespace orvane
