// The fatal report: one report naming the thread, the location and the message, with a stack
// trace when ORVANE_BACKTRACE asks for one; checked arithmetic that ends in it.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "orvane/base/checked.hpp"
#include "orvane/base/fatal.hpp"
#include "support/scoped_environment_variable.hpp"

namespace orvane::base {
namespace {

constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint64_t>::max();

TEST(FatalErrorDeathTest, ReportNamesThreadLocationAndMessage) {
  EXPECT_DEATH(fatal_error("something broke"),
               "thread .main. failed at "
               "apps/orvane/tests/base/fatal_test.cpp:[0-9]+:[0-9]+:\nsomething broke\n");
}

// The switch is read once per process, so each case runs in a freshly started child.
TEST(FatalErrorDeathTest, ReportIsUnchangedWithoutTheBacktraceSwitch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"0"}, std::optional<std::string>{"yes"}}) {
    SCOPED_TRACE(value.value_or("unset"));
    const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", value);
    EXPECT_DEATH(fatal_error("something broke"),
                 "^thread 'main' failed at apps/orvane/tests/base/fatal_test.cpp:[0-9]+:[0-9]+:\n"
                 "something broke\n$");
  }
}

// Memory exhaustion allocates nothing while reporting, so its trace keeps the names mangled.
TEST(FatalErrorDeathTest, MemoryExhaustionTraceKeepsNamesMangled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test_support::ScopedEnvironmentVariable backtrace("ORVANE_BACKTRACE", "1");
  EXPECT_DEATH(fatal_memory_exhausted(),
               "^thread 'main' failed at [^\n]*\nmemory allocation failed\n"
               "stack backtrace:\n( +[0-9]+: [^:\n]*\n)*[ 0-9]+: main\n$");
}

TEST(CheckedAdd, ReturnsTheSumUpToTheLimit) {
  EXPECT_EQ(checked_add(kMaxId - 1, std::uint64_t{1}), kMaxId);
  EXPECT_EQ(checked_add(std::uint32_t{2}, std::uint32_t{3}), 5U);
}

}  // namespace
}  // namespace orvane::base
