/*
 * Copies the argument pointers into owned strings and cuts a program name out of an invocation
 * path.
 */
#include "orvane/platform/process_arguments.hpp"

#include "orvane/platform/utf8.hpp"

namespace orvane::platform {

std::vector<std::string> process_arguments(std::span<const char* const> argv) {
  // Each pointer must be a non-null C string, so the span has to stop before argv's terminating
  // null.
  return {argv.begin(), argv.end()};
}

std::string program_name(std::string_view invocation, std::string_view fallback) {
  // The last component that names something; "." components and trailing slashes are skipped.
  std::string_view last;
  std::size_t start = 0;
  while (start <= invocation.size()) {
    std::size_t end = invocation.find('/', start);
    if (end == std::string_view::npos) end = invocation.size();
    const std::string_view component = invocation.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  // "/opt/tool/." yields "tool", while "tool/.." yields the fallback.
  if (last.empty() || last == ".." || !is_valid_utf8(last)) return std::string(fallback);
  return std::string(last);
}

}  // namespace orvane::platform
