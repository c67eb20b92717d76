#include "orvane/platform/runtime.hpp"

#include <algorithm>
#include <utility>

#include "orvane/platform/decimal_integer.hpp"

namespace orvane::platform {

std::expected<Runtime, std::error_code> Runtime::build(std::size_t worker_count) {
  Runtime runtime;
  runtime.idle_ = std::make_unique<IdleState>();
  IdleState& idle = *runtime.idle_;
  const std::size_t count = std::max<std::size_t>(worker_count, 1);
  // No reservation up front: an absurd count must end in the OS refusing a thread, not in a
  // request for memory that names no cause.
  for (std::size_t i = 0; i < count; ++i) {
    try {
      runtime.workers_.emplace_back([&idle] {
        std::unique_lock lock(idle.mutex);
        // Workers receive no work: they sleep until the runtime asks them to stop.
        idle.wake.wait(lock, [&idle] { return idle.stopping; });
      });
    } catch (const std::system_error& failure) {
      return std::unexpected(failure.code());  // the workers started so far are joined
    }
  }
  return runtime;
}

Runtime::~Runtime() {
  stop_and_join();
}

void Runtime::stop_and_join() noexcept {
  if (!idle_) return;  // moved from
  {
    const std::lock_guard lock(idle_->mutex);
    idle_->stopping = true;
  }
  // One wake-up for all: stopping workers one by one would wake every remaining worker each
  // time, which is quadratic in the worker count.
  idle_->wake.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
  workers_.clear();
}

std::size_t default_worker_count() {
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

std::optional<std::size_t> parse_worker_count(std::string_view text) {
  const auto count = parse_unsigned_decimal(text);
  if (!count || *count == 0 || !std::in_range<std::size_t>(*count)) return std::nullopt;
  return static_cast<std::size_t>(*count);
}

}  // namespace orvane::platform
