#include "orvane/app/banner.hpp"

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/golden_file.hpp"

namespace orvane::app {
namespace {

using test_support::golden_file;
using test_support::run_process;

// Each run is a process of its own, where the report's colour is decided afresh.
TEST(Banner, IsFourPlainLinesAndAnEmptyLineWithoutColour) {
  EXPECT_EQ(
      run_process({.body = print_banner, .environment = test_support::plain_environment()}).out,
      golden_file("banner.txt"));
}

TEST(Banner, StylesEachLineAndKeepsTheLastLineFeedInsideTheStyling) {
  EXPECT_EQ(
      run_process({.body = print_banner, .environment = test_support::forced_colour_environment()})
          .out,
      golden_file("banner.colour.txt"));
}

}  // namespace
}  // namespace orvane::app
