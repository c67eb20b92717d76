#include "orvane/fatal.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace orvane {
namespace {

// Best effort: a report that cannot be written is lost, the process ends all the same.
void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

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
    write_all(STDERR_FILENO, std::string_view(bytes_.data(), size_));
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

}  // namespace

void fatal_error(std::string_view message, std::source_location where) noexcept {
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
  report.flush();
  std::abort();
}

}  // namespace orvane
