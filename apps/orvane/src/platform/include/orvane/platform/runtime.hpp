#pragma once

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::platform {

/// A pool of worker threads that stay idle until the runtime is dropped, plus a way to run the
/// one main task on the calling thread. Dropping the runtime stops and joins every worker.
class Runtime {
 public:
  /// Starts `worker_count` workers (at least one). Fails with the OS error of the first worker
  /// that could not be started; any workers already started are stopped and joined.
  [[nodiscard]] static std::expected<Runtime, std::error_code> build(std::size_t worker_count);

  /// Runs `task` on the calling thread until it completes and returns its result.
  template <typename Task>
  std::invoke_result_t<Task> block_on(Task&& task) {
    return std::invoke(std::forward<Task>(task));
  }

  [[nodiscard]] std::size_t worker_count() const { return workers_.size(); }

  Runtime(Runtime&&) noexcept = default;
  Runtime& operator=(Runtime&&) = delete;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  /// Tells every worker to stop at once, then joins them all.
  ~Runtime();

 private:
  struct IdleState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
  };

  Runtime() = default;
  void stop_and_join() noexcept;

  // Declared before the workers so that it outlives them: workers are joined first.
  std::unique_ptr<IdleState> idle_;
  std::vector<std::thread> workers_;
};

/// One worker per logical processor that the OS reports, at least one.
[[nodiscard]] std::size_t default_worker_count();

/// Reads a worker-count override: a positive decimal integer and nothing else.
[[nodiscard]] std::optional<std::size_t> parse_worker_count(std::string_view text);

}  // namespace orvane::platform
