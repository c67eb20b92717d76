#include "platform/runtime.hpp"

#include <algorithm>
#include <charconv>

namespace orvane::platform {

std::expected<Runtime, std::error_code> Runtime::build(std::size_t worker_count) {
  Runtime runtime;
  runtime.idle_ = std::make_unique<IdleState>();
  IdleState& idle = *runtime.idle_;
  const std::size_t count = std::max<std::size_t>(worker_count, 1);
  runtime.workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      runtime.workers_.emplace_back([&idle](const std::stop_token& stop) {
        std::unique_lock lock(idle.mutex);
        // Workers receive no work: they sleep until the runtime asks them to stop.
        idle.wake.wait(lock, stop, [] { return false; });
      });
    } catch (const std::system_error& failure) {
      return std::unexpected(failure.code());
    }
  }
  return runtime;
}

std::size_t default_worker_count() {
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

std::optional<std::size_t> parse_worker_count(std::string_view text) {
  std::size_t count = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, count);
  if (text.empty() || error != std::errc{} || end != last || count == 0) return std::nullopt;
  return count;
}

}  // namespace orvane::platform
