/*
 * Runs a function in a forked child and collects its standard output through a pipe. The child
 * prepares its environment and output before the body runs, while the parent reads to the end and
 * then reaps the child.
 */
#include "child_capture.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace orvane::test_support {

std::string capture_output_in_child(
    const std::vector<std::pair<std::string, std::string>>& variables,
    const std::function<void()>& body) {
  std::array<int, 2> pipe_fds{};
  if (::pipe(pipe_fds.data()) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Cleared before the caller's variables are set, so settings of the surrounding test run have
    // no influence.
    for (const char* name : {"NO_COLOR", "CLICOLOR", "CLICOLOR_FORCE", "TERM", "CI"}) {
      ::unsetenv(name);
    }
    for (const auto& [name, value] : variables)
      ::setenv(name.c_str(), value.c_str(), 1);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    body();
    // Leaves without the exit handlers inherited from the test process.
    std::_Exit(0);
  }
  ::close(pipe_fds[1]);
  std::string output;
  std::array<char, 4096> buffer{};
  ssize_t count = 0;
  // Ends when no write end is open any more, which is why the parent closed its own copy first.
  while ((count = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0) {
    output.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(pipe_fds[0]);
  // Waiting comes after reading, since a child blocked on a full pipe could not finish.
  int status = 0;
  ::waitpid(child, &status, 0);
  return output;
}

}  // namespace orvane::test_support
