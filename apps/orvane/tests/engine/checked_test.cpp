#include "orvane/checked.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace orvane {
namespace {

// Sums up to the type's own maximum come back exact, across the 32-bit boundary too: the check
// belongs to the type added, not to a narrower one. (Overflow itself is a death test.)
TEST(CheckedAdd, SumsExactlyUpToTheTypesMaximum) {
  constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t sum;
  };
  const auto cases = std::to_array<Case>({
      {0, 0, 0},
      {kMax32, 1, std::uint64_t{1} << 32},
      {kMax32, kMax32, 2 * std::uint64_t{kMax32}},
      {kMax64 - 1, 1, kMax64},
      {0, kMax64, kMax64},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(checked_add(c.a, c.b), c.sum);
  }
  EXPECT_EQ(checked_add(kMax32 - 1, std::uint32_t{1}), kMax32);
}

}  // namespace
}  // namespace orvane
