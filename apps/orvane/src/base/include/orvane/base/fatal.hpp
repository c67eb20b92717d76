#pragma once

#include <source_location>
#include <string_view>

namespace orvane::base {

/// Ends the process at once: writes one report naming the thread, the source location and the
/// message to standard error, then aborts. No destructors run and nothing is flushed. When
/// ORVANE_BACKTRACE asks for it (see stack_trace.hpp), the report ends with the stack trace of
/// the caller.
[[noreturn]] void fatal_error(
    std::string_view message,
    std::source_location where = std::source_location::current()) noexcept;

/// The fatal error "memory allocation failed", for a new-handler: like fatal_error, but nothing
/// is allocated at all, so the names in a stack trace stay as the binary stores them (mangled).
[[noreturn]] void fatal_memory_exhausted(
    std::source_location where = std::source_location::current()) noexcept;

/// Readies the fatal report at start-up: reads ORVANE_BACKTRACE and, when it asks for traces,
/// loads the unwinder now, which allocates, so that a later report needs no memory.
void prepare_fatal_reports() noexcept;

}  // namespace orvane::base
