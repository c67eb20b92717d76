#pragma once

// The pieces of a stack trace report: capturing frames, naming them and writing the lines. The
// engine's error values and fatal report use them; they are not installed.

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "orvane/base/stack_trace.hpp"

namespace orvane::base {

/// ORVANE_BACKTRACE's value as a mode: "1" is Short, "full" is Full; unset (nullptr), empty,
/// "0" and every other value are Off.
[[nodiscard]] BacktraceMode parse_backtrace_mode(const char* value) noexcept;

/// The most frames a capture keeps.
inline constexpr std::size_t kMostStackFrames = 128;

/// Fills `buffer` with the return addresses of the current call stack, innermost first, and
/// returns the part that holds the trace `mode` shows: for Short, from the frame that returns to
/// `raised_at` (the return address of the function that reports the error) outward, or all when
/// that frame is not found; for Full, every frame; for Off, none. Allocates nothing, except that
/// the very first capture of a process loads the unwinder.
std::span<void*> capture_stack_frames(std::span<void*> buffer, const void* raised_at,
                                      BacktraceMode mode) noexcept;

/// One frame as a trace line shows it.
struct StackFrame {
  std::uintptr_t address = 0;          ///< the return address
  std::string_view function{};         ///< the function's name, or empty when it has none
  std::uintptr_t function_offset = 0;  ///< address minus the function's start
  std::string_view module{};           ///< file of the executable or library, or empty
  std::uintptr_t module_offset = 0;    ///< address minus the module's load address
};

/// Text that a trace can be written to without allocating anything of its own: std::string, or
/// the fatal report's stack buffer.
template <class Out>
concept TraceOutput = requires(Out& out, std::string_view text) {
  out.append(text);
};

/// Appends `value` written in `base`, padded on the left with `pad` to `width` characters.
void append_trace_number(TraceOutput auto& out, std::uintptr_t value, int base, std::size_t width,
                         char pad) {
  std::array<char, 64> digits{};
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value, base).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  for (std::size_t i = length; i < width; ++i)
    out.append(std::string_view(&pad, 1));
  out.append(std::string_view(digits.data(), length));
}

void append_trace_hex(TraceOutput auto& out, std::uintptr_t value, std::size_t width) {
  out.append("0x");
  append_trace_number(out, value, 16, width, '0');
}

/// Appends the line of frame number `index`, with a line feed. Short mode shows a named frame by
/// its name alone; Full mode shows every frame's address, then its name and offset when it has
/// one; a frame without a name shows its address in either mode. Then, where the address alone
/// is shown or in Full mode, the module and the offset in it, when the module is known:
///   Short: "   4: orvane::Portfolio::apply_buy()"
///   Full:  "   4: 0x000055d4c1e2a6b9 orvane::Portfolio::apply_buy()+0x5d (bin/orvane+0x1a6b9)"
///   Both:  "   5: 0x00007f3a9b2271ca (/lib/libc.so.6+0x271ca)"
void append_frame_line(TraceOutput auto& out, std::size_t index, const StackFrame& frame,
                       BacktraceMode mode) {
  append_trace_number(out, index, 10, 4, ' ');
  out.append(": ");
  const bool named = !frame.function.empty();
  const bool full = mode == BacktraceMode::Full;
  if (full || !named) append_trace_hex(out, frame.address, 16);
  if (full && named) out.append(" ");
  if (named) out.append(frame.function);
  if (full && named) {
    out.append("+");
    append_trace_hex(out, frame.function_offset, 1);
  }
  if ((full || !named) && !frame.module.empty()) {
    out.append(" (");
    out.append(frame.module);
    out.append("+");
    append_trace_hex(out, frame.module_offset, 1);
    out.append(")");
  }
  out.append("\n");
}

/// Whether a trace shows the names of C++ functions demangled. Demangling allocates: a report
/// made because memory ran out keeps the names as the binary stores them.
enum class Demangling : std::uint8_t { Demangle, KeepMangled };

/// The frame of return address `address`, named through dladdr. Its text points into the
/// loaded modules, or into `demangled` when the name was demangled there (freed with it).
struct ResolvedFrame {
  StackFrame frame;
  struct Free {
    void operator()(char* text) const noexcept { std::free(text); }
  };
  std::unique_ptr<char, Free> demangled;

  ResolvedFrame(const void* address, Demangling demangling) noexcept;
};

/// How many of `frames` a Short trace shows: up to and including main; where main has no frame
/// of its own (a compiler may turn its last call into a jump), up to the C library's start-up
/// frames (__libc_start_main and the frames of its library just above it). All when neither shows.
[[nodiscard]] std::size_t short_trace_length(std::span<void* const> frames) noexcept;

/// Appends "stack backtrace:" and one line per frame (see append_frame_line); in Short mode the
/// trace ends at main (see short_trace_length). Nothing for an empty trace or in Off mode.
/// Allocates nothing but what `out` and demangling do.
void write_stack_trace(TraceOutput auto& out, std::span<void* const> frames, BacktraceMode mode,
                       Demangling demangling) {
  if (frames.empty() || mode == BacktraceMode::Off) return;
  if (mode == BacktraceMode::Short) frames = frames.first(short_trace_length(frames));
  out.append("stack backtrace:\n");
  std::size_t index = 0;
  for (const void* address : frames) {
    append_frame_line(out, index++, ResolvedFrame(address, demangling).frame, mode);
  }
}

}  // namespace orvane::base
