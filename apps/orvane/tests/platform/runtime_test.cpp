/*
 * Checks the worker count of a runtime, the thread its blocking call uses and what a move leaves
 * behind.
 */
#include "orvane/platform/runtime.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace orvane::platform {
namespace {

TEST(Runtime, StartsTheRequestedWorkersAndAtLeastOne) {
  EXPECT_EQ(Runtime::build(3).value().worker_count(), 3u);
  // A request for no workers is raised to one.
  EXPECT_EQ(Runtime::build(0).value().worker_count(), 1u);
  EXPECT_GE(default_worker_count(), 1u);
}

TEST(Runtime, BlockOnRunsTheTaskOnTheCallingThreadAndReturnsItsResult) {
  auto runtime = Runtime::build(2).value();
  const std::thread::id caller = std::this_thread::get_id();
  // The id was taken outside the task, so a task handed to a worker would return false.
  const auto result = runtime.block_on([caller] { return std::this_thread::get_id() == caller; });
  EXPECT_TRUE(result);
}

TEST(Runtime, DroppingAMovedRuntimeJoinsItsWorkersOnce) {
  // The optional lets the moved-from runtime be destroyed while the new owner is still alive.
  std::optional<Runtime> holder;
  holder.emplace(Runtime::build(2).value());
  Runtime moved = std::move(*holder);
  holder.reset();  // the moved-from runtime owns nothing
  EXPECT_EQ(moved.worker_count(), 2u);
}

}  // namespace
}  // namespace orvane::platform
