#pragma once

#include <string>
#include <string_view>

namespace orvane::platform {

/// The name a program was invoked by: the last path component of `invocation` (argv[0]),
/// extension included. Falls back to `fallback` when there is no such component (empty, "/",
/// ending in "..") or when it is not valid UTF-8.
[[nodiscard]] std::string program_name(std::string_view invocation, std::string_view fallback);

}  // namespace orvane::platform
