#include "orvane/fatal.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace orvane {
namespace {

std::string current_thread_name() {
  if (::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) return "main";
  std::array<char, 32> name{};
  if (::pthread_getname_np(::pthread_self(), name.data(), name.size()) != 0 || name[0] == '\0') {
    return "<unnamed>";
  }
  return name.data();
}

void append_number(std::string& out, unsigned long value) {
  std::array<char, 24> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), end);
}

// Best effort: a report that cannot be written is lost, the process ends all the same.
void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void fatal_error(std::string_view message, std::source_location where) noexcept {
  try {
    std::string report = "thread '" + current_thread_name() + "' failed at ";
    report += where.file_name();
    report += ':';
    append_number(report, where.line());
    report += ':';
    append_number(report, where.column());
    report += ":\n";
    report += message;
    report += '\n';
    write_all(STDERR_FILENO, report);
  } catch (...) {
    // Out of memory while building the report: say what we can without allocating.
    write_all(STDERR_FILENO, "fatal error: ");
    write_all(STDERR_FILENO, message);
    write_all(STDERR_FILENO, "\n");
  }
  std::abort();
}

}  // namespace orvane
