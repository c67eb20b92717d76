#include "orvane/base/clock.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "orvane/base/fatal.hpp"
#include "orvane/base/internal/timestamp.hpp"

namespace orvane::base {
namespace {

// A message put together on the stack, cut short at its capacity.
class FixedMessage {
 public:
  void append(std::string_view text) noexcept {
    const std::size_t count = std::min(text.size(), bytes_.size() - size_);
    std::memcpy(bytes_.data() + size_, text.data(), count);
    size_ += count;
  }
  [[nodiscard]] std::string_view view() const noexcept { return {bytes_.data(), size_}; }

 private:
  std::array<char, 256> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace

// The report asks for no memory: the clock may fail when memory has run out too.
void clock_read_failed(const char* clock_name, int error_number) noexcept {
  std::array<char, 128> description_storage{};
  // The GNU form: it returns the description, in the storage or in a static string.
  const char* description =
      ::strerror_r(error_number, description_storage.data(), description_storage.size());
  FixedMessage message;
  message.append("cannot read the ");
  message.append(clock_name);
  message.append(" clock: ");
  message.append(description);
  fatal_error(message.view());
}

std::int64_t timestamp_from_parts(std::int64_t seconds, std::int64_t nanos) noexcept {
  std::int64_t scaled = 0;
  std::int64_t total = 0;
  if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &scaled)) return 0;
  if (__builtin_add_overflow(scaled, nanos, &total)) return 0;
  return total;
}

std::int64_t wall_clock_timestamp_ns() noexcept {
  timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) [[unlikely]] {
    clock_read_failed("wall", errno);
  }
  return timestamp_from_parts(static_cast<std::int64_t>(now.tv_sec),
                              static_cast<std::int64_t>(now.tv_nsec));
}

}  // namespace orvane::base
