// The built program in hostile surroundings: standard output that cannot take a byte,
// environment values that cannot be honoured, and (through preload shims) memory, clocks and
// file descriptors that run out or fail. Each failure must end the process abnormally with one
// report on standard error, never with a crash without one or a status that claims success.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"

namespace orvane::app {
namespace {

using test_support::ChildEnvironment;
using test_support::OutputTarget;
using test_support::ProcessResult;

const std::vector<std::vector<std::string>> kModes{
    {}, {"paper-session"}, {"benchmark", "--orders", "1000"}};

constexpr const char* kReportStart = "thread 'main' failed at ";

// Runs the program with a plain environment and standard output sent to `target`.
ProcessResult run_with_stdout(const std::vector<std::string>& arguments, OutputTarget target,
                              const std::string& file = {}) {
  return test_support::run_process({.program = ORVANE_BINARY,
                                    .arguments = arguments,
                                    .environment = test_support::plain_environment(),
                                    .stdout_target = target,
                                    .stdout_file = file});
}

// One fatal report and nothing that looks like an ordinary end.
void expect_one_fatal_report(const ProcessResult& result, const std::string& message) {
  EXPECT_EQ(result.signal, SIGABRT);
  EXPECT_EQ(result.exit_status, std::nullopt);
  EXPECT_TRUE(result.err.starts_with(kReportStart)) << result.err;
  EXPECT_NE(result.err.find("\n" + message + "\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(kReportStart, 1), std::string::npos) << "more than one report";
  EXPECT_EQ(result.err.find("Error: "), std::string::npos) << result.err;
}

TEST(FaultInjection, StandardOutputWithoutAReaderEndsEveryModeWithAReport) {
  for (const std::vector<std::string>& arguments : kModes) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    expect_one_fatal_report(run_with_stdout(arguments, OutputTarget::UnreadPipe),
                            "failed printing to stdout: Broken pipe");
  }
}

TEST(FaultInjection, StandardOutputOnAFullDeviceEndsEveryModeWithAReport) {
  for (const std::vector<std::string>& arguments : kModes) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    expect_one_fatal_report(run_with_stdout(arguments, OutputTarget::File, "/dev/full"),
                            "failed printing to stdout: No space left on device");
  }
}

// Help and version are output like any other: when it is lost the run must not claim success.
TEST(FaultInjection, HelpAndVersionWhoseOutputIsLostEndWithAReport) {
  struct Case {
    std::vector<std::string> arguments;
    OutputTarget target;
    const char* message;
  };
  const std::vector<Case> cases{
      {{"--help"}, OutputTarget::File, "failed printing to stdout: No space left on device"},
      {{"help", "benchmark"},
       OutputTarget::File,
       "failed printing to stdout: No space left on device"},
      {{"--version"}, OutputTarget::Closed, "failed printing to stdout: Bad file descriptor"},
      {{"-h"}, OutputTarget::Closed, "failed printing to stdout: Bad file descriptor"},
      {{"--help"}, OutputTarget::UnreadPipe, "failed printing to stdout: Broken pipe"},
      {{"--version"}, OutputTarget::UnreadPipe, "failed printing to stdout: Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.message);
    expect_one_fatal_report(run_with_stdout(c.arguments, c.target, "/dev/full"), c.message);
  }
}

// Values that a lenient reader would take for a number are refused by name before anything is
// printed. The value is quoted so that it cannot act on the terminal or split the report, and a
// long one is cut.
TEST(FaultInjection, WorkerCountThatIsNotAPlainPositiveNumberIsRefusedByName) {
  const std::string digits(100, '7');
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0", "'0'"},
      {"", "''"},
      {"-1", "'-1'"},
      {"many", "'many'"},
      {"18446744073709551616", "'18446744073709551616'"},
      {"3 ", "'3 '"},
      {" 3", "' 3'"},
      {"+3", "'+3'"},
      {"0x4", "'0x4'"},
      {"2.5", "'2.5'"},
      {"\x1b[2J\x1b[31mred", R"('\x1b[2J\x1b[31mred')"},
      {"4\nthread 'main' failed at", R"('4\nthread \'main\' failed at')"},
      {"\t5\r\x7f\\", R"('\t5\r\x7f\\')"},
      {"\xc3\xa9", R"('\xc3\xa9')"},
      {digits + "x", "'" + digits.substr(0, 64) + "' (the first 64 of 101 bytes)"},
  };
  for (const auto& [count, quoted] : cases) {
    SCOPED_TRACE(quoted);
    const ProcessResult result = test_support::run_process(
        {.program = ORVANE_BINARY,
         .arguments = {"benchmark", "--orders", "0"},
         .environment =
             ChildEnvironment{.no_color = "1", .extra = {{"ORVANE_WORKER_THREADS", count}}}});
    EXPECT_EQ(result.out, "");
    expect_one_fatal_report(result,
                            "ORVANE_WORKER_THREADS must be a positive integer, got " + quoted);
  }
}

// The preload shims are built only where no sanitizer owns the process's first library.
constexpr bool kPreloadShims = ORVANE_PRELOAD_SHIMS != 0;
constexpr const char* kNoShims = "preload shims cannot run under AddressSanitizer";

// A plain environment that preloads the shim `name` with its settings.
ChildEnvironment with_shim(const std::string& name,
                           std::vector<std::pair<std::string, std::string>> settings) {
  ChildEnvironment environment{.no_color = "1", .extra = std::move(settings)};
  environment.extra.emplace_back("LD_PRELOAD", std::string(ORVANE_SHIM_DIR) + "/" + name + ".so");
  return environment;
}

// Each allocation of a run in turn is the first to fail, until the run needs no more than the
// shim serves. Whatever fails, reporting included, the run ends with the one report, never in a
// crash without one or a silent end. Returns the reports of the runs that failed.
std::vector<std::string> expect_every_exhaustion_reported(
    const std::vector<std::pair<std::string, std::string>>& settings) {
  constexpr int kMostAllocations = 2000;
  std::vector<std::string> reports;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"paper-session"},
        std::vector<std::string>{"benchmark", "-o", "1000"}}) {
    int served = 0;
    for (; served < kMostAllocations; ++served) {
      SCOPED_TRACE(::testing::PrintToString(arguments) + " after " + std::to_string(served) +
                   " allocations");
      std::vector<std::pair<std::string, std::string>> shim_settings = settings;
      shim_settings.emplace_back("ORVANE_TEST_ALLOCATIONS", std::to_string(served));
      const ProcessResult result =
          test_support::run_process({.program = ORVANE_BINARY,
                                     .arguments = arguments,
                                     .environment = with_shim("failing_malloc", shim_settings)});
      if (result.exit_status == 0) {
        EXPECT_EQ(result.err, "");
        break;
      }
      expect_one_fatal_report(result, "memory allocation failed");
      reports.push_back(result.err);
    }
    EXPECT_LT(served, kMostAllocations) << "the run never completed";
  }
  return reports;
}

TEST(FaultInjection, MemoryExhaustionAtAnyAllocationEndsWithOneReport) {
  if (!kPreloadShims) GTEST_SKIP() << kNoShims;
  for (const std::string& report : expect_every_exhaustion_reported({})) {
    EXPECT_EQ(report.find("stack backtrace:"), std::string::npos) << report;
  }
}

// With the stack-trace switch the report must not allocate either: the unwinder is loaded at
// start-up and the names stay mangled (no "::"). Only a run whose first allocations fail, before
// the unwinder could be loaded, ends without a trace.
TEST(FaultInjection, MemoryExhaustionWithTheBacktraceSwitchEndsWithOneReport) {
  if (!kPreloadShims) GTEST_SKIP() << kNoShims;
  std::size_t with_trace = 0;
  const std::vector<std::string> reports =
      expect_every_exhaustion_reported({{"ORVANE_BACKTRACE", "1"}});
  for (const std::string& report : reports) {
    const std::size_t trace = report.find("\nstack backtrace:\n   0: ");
    if (trace == std::string::npos) continue;
    ++with_trace;
    EXPECT_EQ(report.find("::", trace), std::string::npos) << report;
    EXPECT_NE(report.find(": _Znwm\n", trace), std::string::npos) << report;
  }
  EXPECT_GT(with_trace * 2, reports.size()) << "most reports carry a trace";
}

TEST(FaultInjection, UnreadableClockEndsWithOneReport) {
  if (!kPreloadShims) GTEST_SKIP() << kNoShims;
  struct Case {
    const char* clock;
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases{
      {"monotonic",
       {"benchmark", "-o", "1000"},
       "cannot read the monotonic clock: Invalid argument"},
      {"monotonic", {"paper-session"}, "cannot read the monotonic clock: Invalid argument"},
      {"realtime", {"benchmark", "-o", "1000"}, "cannot read the wall clock: Invalid argument"},
      {"realtime", {"paper-session"}, "cannot read the wall clock: Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clock) + " " + ::testing::PrintToString(c.arguments));
    const ProcessResult result = test_support::run_process(
        {.program = ORVANE_BINARY,
         .arguments = c.arguments,
         .environment = with_shim("failing_clock", {{"ORVANE_TEST_FAILING_CLOCK", c.clock}})});
    expect_one_fatal_report(result, c.message);
    EXPECT_EQ(result.out.find("Throughput"), std::string::npos) << result.out;
  }
}

// The arguments come from main, so the program needs no file and no free descriptor to start.
TEST(FaultInjection, RunsWithoutAFreeFileDescriptor) {
  if (!kPreloadShims) GTEST_SKIP() << kNoShims;
  const ChildEnvironment environment = with_shim("no_free_descriptor", {});
  const ProcessResult version = test_support::run_process(
      {.program = ORVANE_BINARY, .arguments = {"--version"}, .environment = environment});
  EXPECT_EQ(version.out, "orvane 1.0.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
  const ProcessResult run = test_support::run_process({.program = ORVANE_BINARY,
                                                       .arguments = {"benchmark", "-o", "10"},
                                                       .environment = environment});
  EXPECT_NE(run.out.find("Total Trades Executed  : 10\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
}  // namespace orvane::app
