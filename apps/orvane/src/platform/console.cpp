/*
 * Works on the standard streams through their POSIX descriptors.
 */
#include "orvane/platform/console.hpp"

#include <unistd.h>

#include <csignal>

#include "orvane/base/write_all.hpp"

namespace orvane::platform {
namespace {

int descriptor(StandardStream stream) {
  // The cast relies on each enumerator having its descriptor number as its value.
  return static_cast<int>(stream);
}

}  // namespace

std::expected<void, std::error_code> write_all(StandardStream stream, std::string_view bytes) {
  if (const std::error_code error = base::write_all(descriptor(stream), bytes)) {
    return std::unexpected(error);
  }
  return {};
}

bool is_terminal(StandardStream stream) {
  return ::isatty(descriptor(stream)) == 1;
}

void ignore_broken_pipe_signal() {
  // Once ignored, a write to a pipe without readers fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace orvane::platform
