#include "orvane/platform/process_arguments.hpp"

namespace orvane::platform {

std::vector<std::string> process_arguments(std::span<const char* const> argv) {
  return {argv.begin(), argv.end()};
}

}  // namespace orvane::platform
