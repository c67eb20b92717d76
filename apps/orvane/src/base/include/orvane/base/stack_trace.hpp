#pragma once

// Stack traces for error reports, asked for with the environment variable ORVANE_BACKTRACE.
//
// The engine reads that variable itself, once per process, at the first error value or fatal
// report that needs it (or at prepare_fatal_reports()). A program that embeds the engine gets the
// same switch; with the variable unset nothing is captured and nothing changes.
//
// Frames are captured with the C library's backtrace() and named from the exported symbols of the
// executable and its libraries (dladdr), so a program linked without -rdynamic (CMake:
// ENABLE_EXPORTS) shows addresses for its own functions. Functions with internal linkage (static,
// anonymous namespaces, lambdas) always show as addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::base {

/// How much of a stack trace the reports show.
enum class BacktraceMode : std::uint8_t {
  Off,    ///< no trace: the reports as they are without the switch
  Short,  ///< from the function that raised the error out to main; named frames by name alone
  Full,   ///< every frame, the capturing ones too, each with its address and offsets
};

/// The process's mode: ORVANE_BACKTRACE, read at the first call and kept for the process's life.
[[nodiscard]] BacktraceMode backtrace_mode() noexcept;

/// A captured call stack: return addresses, innermost first.
struct StackTrace {
  std::vector<void*> frames;

  /// The current call stack as backtrace_mode() asks for it: for Short, from the frame that
  /// returns to `raised_at` outward; for Full, every frame. Empty, and nothing allocated, when the
  /// mode is Off. Allocates the frames (at most 128); the first capture of a process loads the
  /// unwinder.
  [[nodiscard]] static StackTrace capture(const void* raised_at);

  /// Appends "stack backtrace:" and one line per frame, names demangled, to `text`; in Short
  /// mode the trace ends at main. Nothing when empty.
  void append_to(std::string& text) const;
};

}  // namespace orvane::base
