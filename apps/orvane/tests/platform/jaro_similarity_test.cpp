/*
 * Checks the similarity score against known values, then the choice and order of suggested names.
 */
#include "orvane/platform/jaro_similarity.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

struct JaroCase {
  const char* a;
  const char* b;
  double expected;
};

// For "bench" and "benchmark" the 5 characters match in order, so the score is (5/5 + 5/9 + 1) / 3
// = 0.851851851852.
constexpr std::array<JaroCase, 11> kJaroCases{{
    {"", "", 1.0},
    {"", "help", 0.0},
    {"help", "help", 1.0},
    {"martha", "marhta", 0.944444444444},  // one transposition
    {"dixon", "dicksonx", 0.766666666667},
    {"bench", "benchmark", 0.851851851852},
    {"paper", "paper-session", 0.794871794872},
    {"Benchmark", "benchmark", 0.925925925926},
    {"abc", "xyz", 0.0},
    {"ab", "ba", 0.0},  // characters match within half the longer length less one: here 0
    {"\u00e9t\u00e9", "\u00e9te", 0.777777777778},  // compared by character, not by byte
}};

TEST(JaroSimilarity, MatchesKnownValues) {
  for (const JaroCase& c : kJaroCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_NEAR(jaro_similarity(c.a, c.b), c.expected, 1e-9);
    // The score must not depend on the order of its arguments.
    EXPECT_NEAR(jaro_similarity(c.b, c.a), c.expected, 1e-9);
  }
}

TEST(JaroSimilarity, SuggestsOnlyCandidatesAboveThresholdBestLast) {
  const std::vector<std::string> names{"benchmark", "paper-session", "help"};
  EXPECT_EQ(similar_names("bench", names), std::vector<std::string>{"benchmark"});
  EXPECT_EQ(similar_names("paper", names), std::vector<std::string>{"paper-session"});
  EXPECT_TRUE(similar_names("xyz", names).empty());
  EXPECT_TRUE(similar_names("", names).empty());
  // Both qualify; the closest comes last.
  const std::vector<std::string> close{"help", "hello"};
  // "help" scores (3/3 + 3/4 + 1) / 3, about 0.917, and "hello" (3/3 + 3/5 + 1) / 3, about 0.867.
  // The result therefore reverses the input order, which shows that it is sorted by score.
  EXPECT_EQ(similar_names("hel", close), (std::vector<std::string>{"hello", "help"}));
}

}  // namespace
}  // namespace orvane::platform
