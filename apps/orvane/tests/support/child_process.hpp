#pragma once

// Runs a program as a child process for end-to-end tests and captures what it does.
//
//   ProcessResult result = run_process({.program = ORVANE_BINARY,
//                                       .arguments = {"benchmark", "--orders", "10"},
//                                       .environment = plain_environment()});
//   EXPECT_EQ(result.exit_status, 0);
//
// The child gets an explicit environment: only the five colour variables (each set or unset as
// the test says) and any extra variables the test lists. Nothing of the test's own environment
// leaks in, so a run under CI=true behaves like one on a developer's terminal.

#include <filesystem>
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

/// Colour forced on for the program's lines and the command-line screens alike: CLICOLOR_FORCE=1,
/// the other colour variables unset.
[[nodiscard]] ChildEnvironment forced_colour_environment();

struct ProcessRequest {
  std::string program{};                 // path of the executable
  std::vector<std::string> arguments{};  // the words after argv[0]
  std::optional<std::string> argv0{};    // what the child sees as argv[0]; default: `program`
  ChildEnvironment environment{};
  bool close_stdin = false;                  // true: start with standard input closed
  bool close_stdout = false;                 // true: start with standard output closed
  std::optional<std::string> stdout_path{};  // write standard output to this file (e.g.
                                             // "/dev/full") instead of capturing it
};

struct ProcessResult {
  std::string out{};                 // everything written to standard output
  std::string err{};                 // everything written to standard error
  std::optional<int> exit_status{};  // set when the child exited
  std::optional<int> signal{};       // set when a signal ended the child (e.g. SIGABRT)
};

/// Runs the request to completion. A child that cannot be started exits with status 127.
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
