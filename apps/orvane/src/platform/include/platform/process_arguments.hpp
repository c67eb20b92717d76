#pragma once

#include <string>
#include <vector>

namespace orvane::platform {

/// The argument list of the running process as the OS handed it over, argv[0] first. Empty when
/// the OS does not expose it.
[[nodiscard]] std::vector<std::string> process_arguments();

}  // namespace orvane::platform
