/*
 * Checks what printing does when the write fails, and how a styled line looks with and without
 * colour. A failed write to standard output ends the process, while a failed error report is
 * ignored.
 */
#include "output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "child_capture.hpp"

namespace orvane {
namespace {

// Opening /dev/full succeeds but writes to it fail for lack of space. The tests call this inside
// death-test statements, so the redirected descriptor stays in the child.
void redirect_to_full_device(int fd) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ::dup2(full, fd);
}

TEST(OutputDeathTest, FailedWriteToStandardOutputIsFatal) {
  EXPECT_DEATH(
      {
        redirect_to_full_device(STDOUT_FILENO);
        print_line("lost");
      },
      "failed printing to stdout: No space left on device");
}

TEST(OutputDeathTest, FailedErrorReportIsIgnored) {
  // The explicit exit is reached when print_error_report returns in spite of the failed write, and
  // gives the expected status 1.
  EXPECT_EXIT(
      {
        redirect_to_full_device(STDERR_FILENO);
        print_error_report(Error("Insufficient margin!"));
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(Output, StyledLineIsPlainWithoutColourAndWrappedWithIt) {
  // The second, unstyled line shows that the styling ends with the first.
  const auto print = [] {
    print_styled_line("\nDone.", {.bold = true, .colour = platform::Colour::Green});
    print_line("after");
  };
  EXPECT_EQ(testing::capture_output_in_child({{"NO_COLOR", "1"}}, print), "\nDone.\nafter\n");
  EXPECT_EQ(testing::capture_output_in_child({{"CLICOLOR_FORCE", "1"}}, print),
            "\x1b[1;32m\nDone.\x1b[0m\nafter\n");
  // Into a pipe, nothing forces colour, so the line stays plain.
  EXPECT_EQ(testing::capture_output_in_child({}, print), "\nDone.\nafter\n");
}

}  // namespace
}  // namespace orvane
