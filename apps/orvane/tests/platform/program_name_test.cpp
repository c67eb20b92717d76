/*
 * Checks the program name taken from an invocation path, and the UTF-8 test that tells well-formed
 * text from malformed bytes.
 */
#include "platform/program_name.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace orvane::platform {
namespace {

struct NameCase {
  std::string_view invocation;
  const char* expected;
};

// In the last case the final component is not UTF-8; the fallback is used, not the usable "bin"
// before it.
constexpr std::array<NameCase, 11> name_cases{{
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
  for (const NameCase& c : name_cases) {
    SCOPED_TRACE(std::string(c.invocation));
    EXPECT_EQ(program_name(c.invocation, "fallback"), c.expected);
  }
}

// Checking the lead and continuation bits is not enough: c0 80 has the right shape but would
// decode to 0, and f4 90 80 80 to 0x110000.
TEST(ProgramName, AcceptsWellFormedUtf8Only) {
  EXPECT_TRUE(is_valid_utf8("orvane \u2014 \u2714"));
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe2\x80"));          // truncated
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

}  // namespace
}  // namespace orvane::platform
