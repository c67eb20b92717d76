#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace orvane::test_support {
namespace {

std::vector<std::string> environment_entries(const ChildEnvironment& env) {
  std::vector<std::string> entries;
  const auto add = [&entries](const char* name, const std::optional<std::string>& value) {
    if (value) entries.push_back(std::string(name) + "=" + *value);
  };
  add("NO_COLOR", env.no_color);
  add("CLICOLOR", env.clicolor);
  add("CLICOLOR_FORCE", env.clicolor_force);
  add("TERM", env.term);
  add("CI", env.ci);
  for (const auto& [name, value] : env.extra)
    entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words)
    pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Opens `path` onto descriptor `target`. The descriptor that open() returns is close-on-exec,
// so no spare copy reaches the child program.
bool open_onto(const char* path, int flags, int target) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const ProcessRequest& request, int out_fd, int err_fd,
                             char* const* argv, char* const* envp) {
  if (request.close_stdout) {
    ::close(STDOUT_FILENO);
  } else if (request.stdout_path) {
    if (!open_onto(request.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO)) {
      ::_exit(127);
    }
  } else {
    ::dup2(out_fd, STDOUT_FILENO);
  }
  ::dup2(err_fd, STDERR_FILENO);
  if (request.close_stdin) {
    ::close(STDIN_FILENO);
  } else {
    (void)open_onto("/dev/null", O_RDONLY, STDIN_FILENO);
  }
  ::execve(request.program.c_str(), argv, envp);
  ::_exit(127);
}

// Reads both pipes until the child closes them, without letting either fill up.
void drain(int out_fd, int err_fd, ProcessResult& result) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_count = 2;
  std::array<char, 4096> buffer{};
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
}

}  // namespace

ChildEnvironment plain_environment() {
  return ChildEnvironment{.no_color = "1"};
}

ChildEnvironment forced_colour_environment() {
  return ChildEnvironment{.clicolor_force = "1"};
}

ProcessResult run_process(const ProcessRequest& request) {
  std::vector<std::string> argv_words{request.argv0.value_or(request.program)};
  argv_words.insert(argv_words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_words = environment_entries(request.environment);
  const std::vector<char*> argv = pointers_to(argv_words);
  const std::vector<char*> envp = pointers_to(env_words);

  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0 || ::pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) exec_child(request, out_pipe[1], err_pipe[1], argv.data(), envp.data());

  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProcessResult result;
  drain(out_pipe[0], err_pipe[0], result);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

NamedLink::NamedLink(const std::filesystem::path& program, const std::string& file_name) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = std::filesystem::path(pattern) / file_name;
  std::filesystem::create_symlink(std::filesystem::absolute(program), path);
}

NamedLink::~NamedLink() {
  std::error_code ignored;
  std::filesystem::remove_all(path.parent_path(), ignored);
}

}  // namespace orvane::test_support
