#pragma once

#include <source_location>
#include <string_view>

namespace orvane {

/// Ends the process at once: writes one report naming the thread, the source location and the
/// message to standard error, then aborts. No destructors run and nothing is flushed.
[[noreturn]] void fatal_error(
    std::string_view message,
    std::source_location where = std::source_location::current()) noexcept;

}  // namespace orvane
