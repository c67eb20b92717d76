/*
 * Captures the call stack as raw return addresses and puts names to them only when a report is
 * written. StackTrace::capture fills a fixed buffer through capture_stack_frames and copies the
 * kept part into its vector; append_to later hands that to write_stack_trace, which cuts a Short
 * trace with short_trace_length and resolves each address through ResolvedFrame. Both ends ask
 * backtrace_mode(), whose answer is fixed at its first call, so they agree.
 */
#include "orvane/base/stack_trace.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <climits>

#include "orvane/base/internal/stack_frames.hpp"

namespace orvane::base {

BacktraceMode parse_backtrace_mode(const char* value) noexcept {
  if (value == nullptr) return BacktraceMode::Off;
  const std::string_view text(value);
  if (text == "1") return BacktraceMode::Short;
  if (text == "full") return BacktraceMode::Full;
  return BacktraceMode::Off;
}

BacktraceMode backtrace_mode() noexcept {
  static const BacktraceMode mode = parse_backtrace_mode(std::getenv("ORVANE_BACKTRACE"));
  return mode;
}

std::span<void*> capture_stack_frames(std::span<void*> buffer, const void* raised_at,
                                      BacktraceMode mode) noexcept {
  if (mode == BacktraceMode::Off) return {};
  const int count =
      ::backtrace(buffer.data(), static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX)));
  std::span<void*> frames = buffer.first(static_cast<std::size_t>(std::max(count, 0)));
  if (mode == BacktraceMode::Short) {
    const auto raising = std::ranges::find(frames, raised_at);
    if (raising != frames.end()) frames = std::span<void*>(raising, frames.end());
  }
  return frames;
}

StackTrace StackTrace::capture(const void* raised_at) {
  const BacktraceMode mode = backtrace_mode();
  if (mode == BacktraceMode::Off) return {};
  std::array<void*, kMostStackFrames> buffer{};
  const std::span<void*> frames = capture_stack_frames(buffer, raised_at, mode);
  return StackTrace{{frames.begin(), frames.end()}};
}

void StackTrace::append_to(std::string& text) const {
  write_stack_trace(text, frames, backtrace_mode(), Demangling::Demangle);
}

std::size_t short_trace_length(std::span<void* const> frames) noexcept {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The temporary ResolvedFrame dies here, yet the copied views stay valid: with KeepMangled
    // they point into the loaded modules, never into a demangled buffer.
    const StackFrame frame = ResolvedFrame(frames[i], Demangling::KeepMangled).frame;
    if (frame.function == "main") return i + 1;
    if (frame.function == "__libc_start_main") {
      std::size_t length = i;
      // Steps back over the neighbouring frames of the same module. With frames {f, g, libc
      // helper, __libc_start_main}, i is 3, the helper matches and g does not, so the length is 2.
      while (length > 0 &&
             ResolvedFrame(frames[length - 1], Demangling::KeepMangled).frame.module ==
                 frame.module) {
        --length;
      }
      return length;
    }
  }
  return frames.size();
}

ResolvedFrame::ResolvedFrame(const void* address, Demangling demangling) noexcept {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  frame.address = value;
  // A return address can lie just past the end of its function (after a call that does not
  // return), so the frame is looked up one byte back, inside the call instruction.
  Dl_info info{};
  if (value == 0 || ::dladdr(static_cast<const char*>(address) - 1, &info) == 0) return;
  if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    frame.module = info.dli_fname;
    frame.module_offset = value - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  if (info.dli_sname == nullptr || info.dli_sname[0] == '\0') return;
  const std::string_view symbol(info.dli_sname);
  frame.function = symbol;
  // Measured from the return address itself, not the byte looked up: a function at 0x1000
  // returning to 0x105d shows +0x5d.
  frame.function_offset = value - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  // Only C++ names: the demangler would also read a short C name such as "f" as a type.
  if (demangling == Demangling::Demangle && symbol.starts_with("_Z")) {
    int status = 0;
    demangled.reset(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status));
    // When demangling fails the pointer is null and the mangled name set above stays.
    if (demangled) frame.function = demangled.get();
  }
}

}  // namespace orvane::base
