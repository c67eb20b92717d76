#pragma once

#include <span>
#include <string>
#include <vector>

namespace orvane::platform {

/// The argument list that the OS handed to main, argv[0] first, as owned words. Nothing is read
/// from anywhere else: the process needs no file, no /proc and no free descriptor for it.
[[nodiscard]] std::vector<std::string> process_arguments(std::span<const char* const> argv);

}  // namespace orvane::platform
