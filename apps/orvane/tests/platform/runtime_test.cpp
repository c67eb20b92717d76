#include "platform/runtime.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>

namespace orvane::platform {
namespace {

TEST(Runtime, StartsTheRequestedWorkersAndAtLeastOne) {
  EXPECT_EQ(Runtime::build(3).value().worker_count(), 3u);
  EXPECT_EQ(Runtime::build(0).value().worker_count(), 1u);
  EXPECT_GE(default_worker_count(), 1u);
}

TEST(Runtime, BlockOnRunsTheTaskOnTheCallingThreadAndReturnsItsResult) {
  auto runtime = Runtime::build(2).value();
  const std::thread::id caller = std::this_thread::get_id();
  const auto result = runtime.block_on([caller] { return std::this_thread::get_id() == caller; });
  EXPECT_TRUE(result);
}

TEST(Runtime, DroppingAMovedRuntimeJoinsItsWorkersOnce) {
  std::optional<Runtime> holder;
  holder.emplace(Runtime::build(2).value());
  Runtime moved = std::move(*holder);
  holder.reset();  // the moved-from runtime owns nothing
  EXPECT_EQ(moved.worker_count(), 2u);
}

struct CountCase {
  const char* text;
  std::optional<std::size_t> count;
};

constexpr std::array<CountCase, 8> count_cases{{
    {"1", 1},
    {"16", 16},
    {"0", std::nullopt},
    {"", std::nullopt},
    {"-2", std::nullopt},
    {"+2", std::nullopt},
    {"4 ", std::nullopt},
    {"many", std::nullopt},
}};

TEST(Runtime, WorkerCountOverrideMustBeAPositiveInteger) {
  for (const CountCase& c : count_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_worker_count(c.text), c.count);
  }
}

}  // namespace
}  // namespace orvane::platform
