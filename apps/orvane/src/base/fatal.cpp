#include "orvane/base/fatal.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "orvane/base/internal/stack_frames.hpp"
#include "orvane/base/write_all.hpp"

namespace orvane::base {
namespace {

// The report is put together on the stack: the error may be that memory ran out, so building
// it must not allocate. A report longer than the buffer goes out in several writes.
class ReportBuffer {
 public:
  void append(std::string_view text) noexcept {
    while (!text.empty()) {
      if (size_ == bytes_.size()) flush();
      const std::size_t count = std::min(text.size(), bytes_.size() - size_);
      std::memcpy(bytes_.data() + size_, text.data(), count);
      size_ += count;
      text.remove_prefix(count);
    }
  }

  void append(unsigned long value) noexcept {
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    append(std::string_view(digits.data(), end));
  }

  void flush() noexcept {
    // Best effort: a report that cannot be written is lost, the process ends all the same.
    (void)write_all(STDERR_FILENO, std::string_view(bytes_.data(), size_));
    size_ = 0;
  }

 private:
  std::array<char, 4096> bytes_;
  std::size_t size_ = 0;
};

pid_t current_thread_id() noexcept {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The thread's name, read into `storage`.
std::string_view current_thread_name(std::array<char, 32>& storage) noexcept {
  if (::getpid() == current_thread_id()) return "main";
  if (::pthread_getname_np(::pthread_self(), storage.data(), storage.size()) != 0 ||
      storage[0] == '\0') {
    return "<unnamed>";
  }
  return storage.data();
}

// Exactly one report per process. A fatal error raised while the report is written, on the
// reporting thread, ends the process at once; one on another thread waits for the reporting
// thread to end the process, so that the two reports never interleave.
void claim_the_report(pid_t self) noexcept {
  static std::atomic<pid_t> reporting_thread{0};
  pid_t owner = 0;
  if (reporting_thread.compare_exchange_strong(owner, self)) return;
  if (owner == self) std::abort();
  for (;;)
    ::pause();
}

// Set when the unwinder could not be loaded at start-up because memory had run out: a report then
// skips the trace, since trying again would allocate.
std::atomic<bool>& unwinder_unavailable() noexcept {
  static std::atomic<bool> unavailable{false};
  return unavailable;
}

// Writes the report, with the stack trace from the frame that returns to `raised_at` when one is
// asked for, and aborts.
[[noreturn]] void report_and_abort(std::string_view message, std::source_location where,
                                   const void* raised_at, Demangling demangling) noexcept {
  claim_the_report(current_thread_id());
  std::array<char, 32> name_storage{};
  ReportBuffer report;
  report.append("thread '");
  report.append(current_thread_name(name_storage));
  report.append("' failed at ");
  report.append(where.file_name());
  report.append(":");
  report.append(static_cast<unsigned long>(where.line()));
  report.append(":");
  report.append(static_cast<unsigned long>(where.column()));
  report.append(":\n");
  report.append(message);
  report.append("\n");
  const BacktraceMode mode = unwinder_unavailable().load() ? BacktraceMode::Off : backtrace_mode();
  std::array<void*, kMostStackFrames> frames{};
  write_stack_trace(report, capture_stack_frames(frames, raised_at, mode), mode, demangling);
  report.flush();
  std::abort();
}

}  // namespace

// Never inlined: the trace starts at the frame that these functions return to, the raising one.
[[gnu::noinline]] void fatal_error(std::string_view message, std::source_location where) noexcept {
  report_and_abort(message, where, __builtin_return_address(0), Demangling::Demangle);
}

[[gnu::noinline]] void fatal_memory_exhausted(std::source_location where) noexcept {
  report_and_abort("memory allocation failed", where, __builtin_return_address(0),
                   Demangling::KeepMangled);
}

void prepare_fatal_reports() noexcept {
  const BacktraceMode mode = backtrace_mode();
  if (mode == BacktraceMode::Off) return;
  std::array<void*, 1> frame{};
  if (capture_stack_frames(frame, nullptr, mode).empty()) unwinder_unavailable().store(true);
}

}  // namespace orvane::base
