#include "platform/process_arguments.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orvane::platform {
namespace {

std::error_code last_os_error() {
  return {errno, std::system_category()};
}

}  // namespace

std::expected<std::vector<std::string>, std::error_code> process_arguments() {
  // The kernel keeps the argument list as NUL-terminated words, exactly as passed to exec.
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error());
  std::string raw;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::error_code error = last_os_error();
      ::close(fd);
      return std::unexpected(error);
    }
    if (got == 0) break;
    raw.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);

  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    words.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  return words;
}

}  // namespace orvane::platform
