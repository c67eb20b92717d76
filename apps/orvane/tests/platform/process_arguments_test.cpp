/*
 * Checks which part of an invocation path becomes the program name, and when the fallback replaces
 * it.
 */
#include "orvane/platform/process_arguments.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace orvane::platform {
namespace {

struct NameCase {
  std::string_view invocation;
  const char* expected;
};

// A trailing slash or "." is skipped, so "tools/./" gives "tools"; a final ".." is not, so
// "bin/.." gives the fallback instead of "bin".
constexpr std::array<NameCase, 11> kNameCases{{
    {"orvane", "orvane"},
    {"./orvane.exe", "orvane.exe"},
    {"/usr/local/bin/orvane", "orvane"},
    {"build/bin/", "bin"},
    {"tools/./", "tools"},
    {"", "fallback"},
    {"/", "fallback"},
    {".", "fallback"},
    {"..", "fallback"},
    {"bin/..", "fallback"},
    {"bin/\xff\xfe", "fallback"},
}};

TEST(ProgramName, IsTheLastPathComponentOrTheFallback) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(std::string(c.invocation));
    EXPECT_EQ(program_name(c.invocation, "fallback"), c.expected);
  }
}

}  // namespace
}  // namespace orvane::platform
