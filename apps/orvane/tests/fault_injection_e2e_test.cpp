// The built program in hostile surroundings: standard output that cannot take a byte,
// environment values that cannot be honoured, and (through preload shims) memory, clocks and
// file descriptors that run out or fail. Each failure must end the process abnormally with one
// report on standard error, never with a crash without one or a status that claims success.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process_runner.hpp"

namespace orvane {
namespace {

using testing::ChildEnvironment;
using testing::ProcessResult;

const std::vector<std::vector<std::string>> kModes{
    {}, {"paper-session"}, {"benchmark", "--orders", "1000"}};

constexpr const char* kReportStart = "thread 'main' failed at ";

// Runs the program with standard output on a pipe whose read end is already closed, and
// returns what it wrote to standard error and how it ended.
ProcessResult run_into_closed_pipe(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{ORVANE_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string no_color = "NO_COLOR=1";
  std::array<char*, 2> envp{no_color.data(), nullptr};

  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0 || ::pipe2(err_pipe.data(), O_CLOEXEC) != 0)
    ADD_FAILURE() << "pipe failed";
  ::close(out_pipe[0]);  // nobody will ever read standard output

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProcessResult result;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t count = ::read(err_pipe[0], buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    result.err.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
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
    expect_one_fatal_report(run_into_closed_pipe(arguments),
                            "failed printing to stdout: Broken pipe");
  }
}

TEST(FaultInjection, StandardOutputOnAFullDeviceEndsEveryModeWithAReport) {
  for (const std::vector<std::string>& arguments : kModes) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = testing::run_process({.program = ORVANE_BINARY,
                                                       .arguments = arguments,
                                                       .environment = testing::plain_environment(),
                                                       .stdout_path = "/dev/full"});
    expect_one_fatal_report(result, "failed printing to stdout: No space left on device");
  }
}

// Help and version are output like any other: when it is lost the run must not claim success.
TEST(FaultInjection, HelpAndVersionWhoseOutputIsLostEndWithAReport) {
  struct Case {
    std::vector<std::string> arguments;
    bool close_stdout;
    std::optional<std::string> stdout_path;
    const char* message;
  };
  const std::vector<Case> cases{
      {{"--help"}, false, "/dev/full", "failed printing to stdout: No space left on device"},
      {{"help", "benchmark"},
       false,
       "/dev/full",
       "failed printing to stdout: No space left on device"},
      {{"--version"}, true, std::nullopt, "failed printing to stdout: Bad file descriptor"},
      {{"-h"}, true, std::nullopt, "failed printing to stdout: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    expect_one_fatal_report(testing::run_process({.program = ORVANE_BINARY,
                                                  .arguments = c.arguments,
                                                  .environment = testing::plain_environment(),
                                                  .close_stdout = c.close_stdout,
                                                  .stdout_path = c.stdout_path}),
                            c.message);
  }
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    expect_one_fatal_report(run_into_closed_pipe({flag}), "failed printing to stdout: Broken pipe");
  }
}

// Values that a lenient reader would take for a number are refused by name before anything is
// printed. The value is quoted so that it cannot act on the terminal or split the report, and a
// long one is cut.
TEST(FaultInjection, WorkerCountThatIsNotAPlainPositiveNumberIsRefusedByName) {
  const std::string digits(100, '7');
  const std::vector<std::pair<std::string, std::string>> cases{
      {"18446744073709551616", "'18446744073709551616'"},
      {"3 ", "'3 '"},
      {" 3", "' 3'"},
      {"+3", "'+3'"},
      {"0x4", "'0x4'"},
      {"2.5", "'2.5'"},
      {"\x1b[2J\x1b[31mred", "'\\x1b[2J\\x1b[31mred'"},
      {"4\nthread 'main' failed at", "'4\\nthread \\'main\\' failed at'"},
      {"\t5\r\x7f\\", "'\\t5\\r\\x7f\\\\'"},
      {"\xc3\xa9", "'\\xc3\\xa9'"},
      {digits + "x", "'" + digits.substr(0, 64) + "' (the first 64 of 101 bytes)"},
  };
  for (const auto& [count, quoted] : cases) {
    SCOPED_TRACE(quoted);
    const ProcessResult result =
        testing::run_process({.program = ORVANE_BINARY,
                              .arguments = {"benchmark", "--orders", "0"},
                              .environment = ChildEnvironment{
                                  .no_color = "1", .extra = {{"ORVANE_WORKER_THREADS", count}}}});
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
          testing::run_process({.program = ORVANE_BINARY,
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
    const ProcessResult result = testing::run_process(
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
  const ProcessResult version = testing::run_process(
      {.program = ORVANE_BINARY, .arguments = {"--version"}, .environment = environment});
  EXPECT_EQ(version.out, "orvane 1.0.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.exit_status, 0);
  const ProcessResult run = testing::run_process({.program = ORVANE_BINARY,
                                                  .arguments = {"benchmark", "-o", "10"},
                                                  .environment = environment});
  EXPECT_NE(run.out.find("Total Trades Executed  : 10\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
}  // namespace orvane
