#pragma once

#include <string>

#include "orvane/base/stack_trace.hpp"

namespace orvane {

/// A recoverable error: an owned, human-readable message handed up unchanged to the caller, and
/// the call stack where it was created when ORVANE_BACKTRACE asks for one (see stack_trace.hpp).
/// Without that switch the trace is empty and costs no allocation; copies and moves cost what the
/// message and the trace's frames do. Creating or copying one allocates and may throw
/// std::bad_alloc; moving never throws. A plain value: nothing shared between threads.
struct Error {
  std::string message;
  base::StackTrace trace;  ///< from the function that created the error outward; often empty

  /// Captures the trace when the process's backtrace mode is on.
  explicit Error(std::string text);

  /// Errors are equal when their messages are: the trace tells where an error arose, not what
  /// it is, and the same error created on two paths is still the same error.
  friend bool operator==(const Error& a, const Error& b) noexcept { return a.message == b.message; }
};

}  // namespace orvane
