#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace orvane::platform {

/// The argument list of the running process as the OS handed it over, argv[0] first, or the OS
/// error when it cannot be read (never an empty list in its place: that would silently run the
/// program as if no arguments were given).
[[nodiscard]] std::expected<std::vector<std::string>, std::error_code> process_arguments();

}  // namespace orvane::platform
