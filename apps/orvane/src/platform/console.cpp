#include "platform/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orvane::platform {
namespace {

int descriptor(StandardStream stream) {
  return static_cast<int>(stream);
}

}  // namespace

// The engine's fatal report (fatal.cpp) keeps a loop like this one of its own: the engine and the
// platform layer may not depend on each other.
std::expected<void, std::error_code> write_all(StandardStream stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor(stream), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    if (written == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

bool is_terminal(StandardStream stream) {
  return ::isatty(descriptor(stream)) == 1;
}

void ignore_broken_pipe_signal() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace orvane::platform
