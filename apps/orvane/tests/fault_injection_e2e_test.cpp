// The built program in hostile surroundings: standard output that cannot take a byte, and
// environment values that cannot be honoured. Each must end the process abnormally with one
// report on standard error, never with a status that claims success.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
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

// Values that a lenient reader would take for a number: each is refused by name before
// anything is printed.
TEST(FaultInjection, WorkerCountThatIsNotAPlainPositiveNumberIsRefusedByName) {
  for (const char* count : {"18446744073709551616", "3 ", " 3", "+3", "0x4", "2.5"}) {
    SCOPED_TRACE(count);
    const ProcessResult result =
        testing::run_process({.program = ORVANE_BINARY,
                              .arguments = {"benchmark", "--orders", "0"},
                              .environment = ChildEnvironment{
                                  .no_color = "1", .extra = {{"ORVANE_WORKER_THREADS", count}}}});
    EXPECT_EQ(result.out, "");
    expect_one_fatal_report(result, "ORVANE_WORKER_THREADS must be a positive integer, got '" +
                                        std::string(count) + "'");
  }
}

}  // namespace
}  // namespace orvane
