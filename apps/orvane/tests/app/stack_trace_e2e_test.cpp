// The built program's fatal reports with the stack-trace switch ORVANE_BACKTRACE and without it.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"

namespace orvane::app {
namespace {

using test_support::ChildEnvironment;
using test_support::OutputTarget;
using test_support::ProcessResult;

// A fatal error the program reaches from outside, and the function that raises it.
struct FatalCase {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> variables;
  std::optional<std::string> stdout_path;
  std::string message;
  std::string raising_function;
};

const std::vector<FatalCase> kFatalCases{
    {{"benchmark", "-o", "0"},
     {{"ORVANE_WORKER_THREADS", "x"}},
     std::nullopt,
     "ORVANE_WORKER_THREADS must be a positive integer, got 'x'",
     "orvane::app::worker_count_from_environment()"},
    {{"paper-session"},
     {},
     "/dev/full",
     "failed printing to stdout: No space left on device",
     "orvane::app::print_text(std::basic_string_view<char, std::char_traits<char> >)"},
};

ProcessResult run(const FatalCase& fatal, const std::optional<std::string>& backtrace) {
  ChildEnvironment environment{.no_color = "1", .extra = fatal.variables};
  if (backtrace) environment.extra.emplace_back("ORVANE_BACKTRACE", *backtrace);
  return test_support::run_process(
      {.program = ORVANE_BINARY,
       .arguments = fatal.arguments,
       .environment = environment,
       .stdout_target = fatal.stdout_path ? OutputTarget::File : OutputTarget::Captured,
       .stdout_file = fatal.stdout_path.value_or("")});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// The report as it is without the switch: the location line and the message, nothing more.
void expect_plain_report(const ProcessResult& result, const FatalCase& fatal) {
  EXPECT_EQ(result.signal, SIGABRT);
  const std::regex report(
      "thread 'main' failed at apps/orvane/src/app/[a-z_]+\\.cpp:[0-9]+:[0-9]+:\n" + fatal.message +
      "\n");
  EXPECT_TRUE(std::regex_match(result.err, report)) << result.err;
}

TEST(StackTraceEndToEnd, FatalReportIsUnchangedWithoutTheSwitch) {
  for (const FatalCase& fatal : kFatalCases) {
    const ProcessResult unset = run(fatal, std::nullopt);
    SCOPED_TRACE(fatal.message);
    expect_plain_report(unset, fatal);
    for (const char* value : {"", "0", "yes", "Full", "2"}) {
      SCOPED_TRACE(std::string("ORVANE_BACKTRACE='") + value + "'");
      const ProcessResult result = run(fatal, value);
      EXPECT_EQ(result.err, unset.err);
      EXPECT_EQ(result.signal, SIGABRT);
    }
  }
}

// "1": the report as without the switch, then the trace from the raising function out to the
// program's entry, by name where the function has one, without the C library's start-up frames.
// "full": every frame, the reporting ones too, with addresses and offsets, out to _start.
TEST(StackTraceEndToEnd, FatalReportEndsWithTheTraceOfTheRaisingFunction) {
  const std::regex short_frame(" {3}[0-9]: [^ ].*|  [0-9]{2}: [^ ].*");
  const std::regex full_frame(
      R"re( +[0-9]+: 0x[0-9a-f]{16}( .+\+0x[0-9a-f]+)?( \(.+\+0x[0-9a-f]+\))?)re");
  for (const FatalCase& fatal : kFatalCases) {
    SCOPED_TRACE(fatal.message);
    const std::string plain = run(fatal, std::nullopt).err;

    const ProcessResult short_trace = run(fatal, "1");
    EXPECT_EQ(short_trace.signal, SIGABRT);
    ASSERT_TRUE(short_trace.err.starts_with(
        plain + "stack backtrace:\n   0: " + fatal.raising_function + "\n"))
        << short_trace.err;
    const std::vector<std::string> short_lines = lines_of(short_trace.err.substr(plain.size()));
    for (std::size_t i = 1; i < short_lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(short_lines[i], short_frame)) << short_lines[i];
    }
    EXPECT_NE(short_trace.err.find(": orvane::app::run_entry("), std::string::npos)
        << short_trace.err;
    EXPECT_EQ(short_trace.err.find("_start"), std::string::npos) << short_trace.err;
    EXPECT_EQ(short_trace.err.find("libc.so"), std::string::npos) << short_trace.err;

    const ProcessResult full_trace = run(fatal, "full");
    EXPECT_EQ(full_trace.signal, SIGABRT);
    ASSERT_TRUE(full_trace.err.starts_with(plain + "stack backtrace:\n")) << full_trace.err;
    const std::vector<std::string> full_lines = lines_of(full_trace.err.substr(plain.size()));
    for (std::size_t i = 1; i < full_lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(full_lines[i], full_frame)) << full_lines[i];
    }
    EXPECT_NE(full_trace.err.find(" orvane::base::fatal_error("), std::string::npos)
        << full_trace.err;
    EXPECT_NE(full_trace.err.find(" " + fatal.raising_function + "+0x"), std::string::npos)
        << full_trace.err;
    EXPECT_NE(full_lines.back().find(" _start+0x"), std::string::npos) << full_trace.err;
  }
}

}  // namespace
}  // namespace orvane::app
