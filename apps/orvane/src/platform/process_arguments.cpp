#include "platform/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace orvane::platform {

std::vector<std::string> process_arguments() {
  // The kernel keeps the argument list as NUL-terminated words, exactly as passed to exec.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
