#pragma once

// The arguments the process was started with: the words, and the program name the first of them
// gives.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

/// The argument list that the OS handed to main, argv[0] first, as owned words. Nothing is read
/// from anywhere else: the process needs no file, no /proc and no free descriptor for it.
[[nodiscard]] std::vector<std::string> process_arguments(std::span<const char* const> argv);

/// The name a program was invoked by: the last path component of `invocation` (argv[0]),
/// extension included. Falls back to `fallback` when there is no such component (empty, "/",
/// ending in "..") or when it is not valid UTF-8.
[[nodiscard]] std::string program_name(std::string_view invocation, std::string_view fallback);

}  // namespace orvane::platform
