#pragma once

// Runs a program, or a function of the test itself, as a child process and captures what it
// does: the end-to-end tests run the built command this way, and the unit tests run code whose
// once-per-process decisions (the report's colour) must start afresh.
//
//   ProcessResult result = run_process({.program = ORVANE_BINARY,
//                                       .arguments = {"benchmark", "--orders", "10"},
//                                       .environment = plain_environment()});
//   EXPECT_EQ(result.exit_status, 0);
//
// The child gets an explicit environment: only the five colour variables (each set or unset as
// the test says) and any extra variables the test lists. Nothing of the test's own environment
// leaks in, so a run under CI=true behaves like one on a developer's terminal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test_support {

/// The child's whole environment. std::nullopt means "not set".
struct ChildEnvironment {
  std::optional<std::string> no_color{};
  std::optional<std::string> clicolor{};
  std::optional<std::string> clicolor_force{};
  std::optional<std::string> term{};
  std::optional<std::string> ci{};
  std::vector<std::pair<std::string, std::string>> extra{};  // any other NAME=value pairs
};

/// No colour by any rule: NO_COLOR=1, the other colour variables unset.
[[nodiscard]] ChildEnvironment plain_environment();

/// Colour forced on for the report and the command-line screens alike: CLICOLOR_FORCE=1, the
/// other colour variables unset.
[[nodiscard]] ChildEnvironment forced_colour_environment();

/// Where the child's standard output goes.
enum class OutputTarget : std::uint8_t {
  Captured,    // a pipe that the test reads into ProcessResult::out
  Closed,      // no standard output at all: every write fails (EBADF)
  UnreadPipe,  // a pipe whose read end is already closed: every write fails (EPIPE)
  File,        // the file ProcessRequest::stdout_file names, such as "/dev/full"
};

struct ProcessRequest {
  std::string program{};                 // path of the executable
  std::vector<std::string> arguments{};  // the words after argv[0]
  std::optional<std::string> argv0{};    // what the child sees as argv[0]; default: `program`
  std::function<void()> body{};          // set: the child runs this instead of `program`
  ChildEnvironment environment{};
  bool close_stdin = false;  // true: start with standard input closed; else /dev/null
  OutputTarget stdout_target = OutputTarget::Captured;
  std::string stdout_file{};  // with OutputTarget::File
};

struct ProcessResult {
  std::string out{};                 // everything written to a captured standard output
  std::string err{};                 // everything written to standard error
  std::optional<int> exit_status{};  // set when the child exited
  std::optional<int> signal{};       // set when a signal ended the child (e.g. SIGABRT)
};

/// Runs the request to completion. A program that cannot be started exits with status 127; a
/// body that returns exits with status 0.
[[nodiscard]] ProcessResult run_process(const ProcessRequest& request);

/// A symbolic link with a chosen file name (e.g. "orvane.exe") to a program, in a fresh
/// temporary directory; both are removed when the value goes away.
struct NamedLink {
  std::filesystem::path path{};

  NamedLink(const std::filesystem::path& program, const std::string& file_name);
  ~NamedLink();
  NamedLink(const NamedLink&) = delete;
  NamedLink& operator=(const NamedLink&) = delete;
};

}  // namespace orvane::test_support
