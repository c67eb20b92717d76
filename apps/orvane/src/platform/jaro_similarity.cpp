/*
 * Scores how alike two names are and picks the candidates close enough to suggest. similar_names
 * scores each candidate with jaro_similarity, drops the weak ones and sorts the rest. Scoring
 * works on decoded code points, so a multi-byte character counts once.
 */
#include "orvane/platform/jaro_similarity.hpp"

#include <algorithm>
#include <utility>

#include "orvane/platform/utf8.hpp"

namespace orvane::platform {
namespace {

constexpr double kSuggestionThreshold = 0.7;

}  // namespace

double jaro_similarity(std::string_view a, std::string_view b) {
  const std::vector<char32_t> left = code_points(a);
  const std::vector<char32_t> right = code_points(b);
  if (left.empty() && right.empty()) return 1.0;
  if (left.empty() || right.empty()) return 0.0;

  const std::size_t longest = std::max(left.size(), right.size());
  // Equal characters pair up only within this distance. The guard keeps a longest length of 1 from
  // wrapping below zero; length 6 gives 2.
  const std::size_t window = longest / 2 > 0 ? longest / 2 - 1 : 0;
  std::vector<bool> left_matched(left.size(), false);
  std::vector<bool> right_matched(right.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const std::size_t first = i > window ? i - window : 0;
    const std::size_t last = std::min(right.size(), i + window + 1);
    for (std::size_t j = first; j < last; ++j) {
      // A right character is used once, so repeated letters cannot all match the same one.
      if (!right_matched[j] && left[i] == right[j]) {
        left_matched[i] = true;
        right_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  std::size_t out_of_order = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (!left_matched[i]) continue;
    // Needs no bounds check: the flags were set in pairs, so both sides hold equally many matches.
    while (!right_matched[j])
      ++j;
    if (left[i] != right[j]) ++out_of_order;
    ++j;
  }
  // MARTHA against MARHTA has 6 matches, 2 out of order, hence 1 transposition: (1 + 1 + 5/6) / 3,
  // about 0.944.
  const std::size_t transpositions = out_of_order / 2;
  const auto m = static_cast<double>(matches);
  return (m / static_cast<double>(left.size()) + m / static_cast<double>(right.size()) +
          static_cast<double>(matches - transpositions) / m) /
         3.0;
}

std::vector<std::string> similar_names(std::string_view word,
                                       std::span<const std::string> candidates) {
  std::vector<std::pair<double, std::string>> scored;
  for (const std::string& candidate : candidates) {
    const double score = jaro_similarity(word, candidate);
    if (score > kSuggestionThreshold) scored.emplace_back(score, candidate);
  }
  std::ranges::stable_sort(scored, std::ranges::less{}, &std::pair<double, std::string>::first);
  std::vector<std::string> names;
  names.reserve(scored.size());
  for (auto& entry : scored)
    names.push_back(std::move(entry.second));
  return names;
}

}  // namespace orvane::platform
