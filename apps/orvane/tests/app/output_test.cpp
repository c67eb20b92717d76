#include "orvane/app/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/child_process.hpp"

namespace orvane::app {
namespace {

using test_support::ChildEnvironment;
using test_support::run_process;

// A lost write to standard output is fatal; the end-to-end fault-injection tests show it for
// every mode. A lost "Error: " report is not.
TEST(OutputDeathTest, FailedErrorReportIsIgnored) {
  EXPECT_EXIT(
      {
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        ::dup2(full, STDERR_FILENO);
        print_error_report(Error("Insufficient margin!"));
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(Output, StyledLineIsPlainWithoutColourAndWrappedWithIt) {
  const auto print = [] {
    print_styled_line("\nDone.", {.bold = true, .colour = platform::Colour::Green});
    print_line("after");
  };
  EXPECT_EQ(run_process({.body = print, .environment = test_support::plain_environment()}).out,
            "\nDone.\nafter\n");
  EXPECT_EQ(
      run_process({.body = print, .environment = test_support::forced_colour_environment()}).out,
      "\x1b[1;32m\nDone.\x1b[0m\nafter\n");
  // Into a pipe, nothing forces colour, so the line stays plain.
  EXPECT_EQ(run_process({.body = print, .environment = ChildEnvironment{}}).out,
            "\nDone.\nafter\n");
}

}  // namespace
}  // namespace orvane::app
