/*
 * Loops over write, dropping the accepted prefix each time; empty input succeeds without a call.
 */
#include "orvane/base/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace orvane::base {

std::error_code write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::system_category()};
    }
    // No progress was made, so trying again could loop forever.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace orvane::base
