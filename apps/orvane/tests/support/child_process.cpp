/*
 * Forks a child with chosen standard streams and an explicit environment, runs a program or a
 * function in it, and collects its output and how it ended. run_process() builds the words and
 * pipes before the fork; the child then passes through set_up_child() into execve() or the body,
 * while the parent closes its write ends, drains the read ends to end of file and only then waits.
 * Standard error has a pipe in every run, standard output only for some targets. A temporary
 * symbolic link can present a program under another file name.
 */
#include "support/child_process.hpp"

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

// An unset variable gives no entry, while one set to the empty string gives `NAME=`, so the child
// can tell the two apart.
std::vector<std::string> environment_entries(const ChildEnvironment& env) {
  std::vector<std::string> entries;
  const auto add = [&entries](const char* name, const std::optional<std::string>& value) {
    if (value) entries.push_back(std::string(name).append("=").append(*value));
  };
  add("NO_COLOR", env.no_color);
  add("CLICOLOR", env.clicolor);
  add("CLICOLOR_FORCE", env.clicolor_force);
  add("TERM", env.term);
  add("CI", env.ci);
  for (const auto& [name, value] : env.extra)
    entries.push_back(std::string(name).append("=").append(value));
  return entries;
}

// The pointers lead into the strings of `words`, which must outlive the result and stay unchanged.
// execve() finds the end by the null pointer, so two words give three elements.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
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
  // When `target` was closed, open() may return that very number. dup2() onto itself would leave
  // close-on-exec set, so the flag is cleared here; in the other case dup2() makes a copy without
  // it.
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// The pipes between the test and the child. A descriptor is -1 where there is none.
struct ChildPipes {
  int out_read = -1;
  int out_write = -1;
  int err_read = -1;
  int err_write = -1;
};

ChildPipes open_pipes(OutputTarget stdout_target) {
  ChildPipes pipes;
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pipes.err_read = ends[0];
  pipes.err_write = ends[1];
  if (stdout_target == OutputTarget::Captured || stdout_target == OutputTarget::UnreadPipe) {
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pipes.out_read = ends[0];
    pipes.out_write = ends[1];
  }
  // Closed before the fork, so neither process holds a read end and the child's writes fail
  // instead of filling the pipe.
  if (stdout_target == OutputTarget::UnreadPipe) {
    ::close(pipes.out_read);  // nobody will ever read standard output
    pipes.out_read = -1;
  }
  return pipes;
}

// Sets up the child's standard streams and environment. Between fork and exec only
// async-signal-safe calls; a body runs in a copy of the single-threaded test process, where the
// environment may be replaced.
void set_up_child(const ProcessRequest& request, const ChildPipes& pipes) {
  switch (request.stdout_target) {
    case OutputTarget::Closed:
      ::close(STDOUT_FILENO);
      break;
    case OutputTarget::File:
      if (!open_onto(request.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO)) {
        ::_exit(127);
      }
      break;
    case OutputTarget::Captured:
    case OutputTarget::UnreadPipe:
      ::dup2(pipes.out_write, STDOUT_FILENO);
      break;
  }
  ::dup2(pipes.err_write, STDERR_FILENO);
  if (request.close_stdin) {
    ::close(STDIN_FILENO);
  } else {
    (void)open_onto("/dev/null", O_RDONLY, STDIN_FILENO);
  }
}

// No exec follows to install a new environment, so it is replaced in place. std::_Exit() keeps the
// copied test's atexit handlers and static destructors from running.
[[noreturn]] void run_body(const ProcessRequest& request, const ChildPipes& pipes) {
  set_up_child(request, pipes);
  ::clearenv();
  for (const std::string& entry : environment_entries(request.environment)) {
    // Splits at the first `=` only: `A=b=c` sets `A` to `b=c`.
    const std::size_t equals = entry.find('=');
    ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  request.body();
  std::_Exit(0);
}

// `argv` and `envp` come ready made from before the fork, since allocating here would not be
// async-signal-safe. execve() returns only when it fails.
[[noreturn]] void exec_program(const ProcessRequest& request, const ChildPipes& pipes,
                               char* const* argv, char* const* envp) {
  set_up_child(request, pipes);
  ::execve(request.program.c_str(), argv, envp);
  ::_exit(127);
}

// Reads every open pipe until the child closes it, without letting either fill up.
void drain(const ChildPipes& pipes, ProcessResult& result) {
  // poll() skips negative descriptors, so an absent pipe, or one set to -1 at its end, needs no
  // case of its own.
  std::array<pollfd, 2> fds{{{pipes.out_read, POLLIN, 0}, {pipes.err_read, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open_count = (pipes.out_read >= 0 ? 1 : 0) + 1;
  std::array<char, 4096> buffer{};
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // `revents` may hold POLLHUP without POLLIN; the read below then returns 0 and retires the
      // pipe.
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

  const ChildPipes pipes = open_pipes(request.stdout_target);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (request.body) run_body(request, pipes);
    exec_program(request, pipes, argv.data(), envp.data());
  }

  // While the parent keeps a write end open, read() never reports end of file and drain() would
  // not finish.
  if (pipes.out_write >= 0) ::close(pipes.out_write);
  ::close(pipes.err_write);
  ProcessResult result;
  // Draining comes before waiting: a child blocked on a full pipe would never exit.
  drain(pipes, result);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

NamedLink::NamedLink(const std::filesystem::path& program, const std::string& file_name) {
  // mkdtemp() overwrites the six X's in place, so `pattern` then names the new directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = std::filesystem::path(pattern) / file_name;
  // A relative target would be resolved from the link's own directory, hence the absolute path.
  std::filesystem::create_symlink(std::filesystem::absolute(program), path);
}

// remove_all() deletes the link without following it, and the error_code form keeps a failed
// removal from throwing out of the destructor.
NamedLink::~NamedLink() {
  std::error_code ignored;
  std::filesystem::remove_all(path.parent_path(), ignored);
}

}  // namespace orvane::test_support
