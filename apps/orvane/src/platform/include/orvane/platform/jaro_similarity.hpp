#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

/// Jaro similarity of two strings, compared character by character (UTF-8 decoded), from 0.0
/// (nothing in common) to 1.0 (equal). Two empty strings are equal.
[[nodiscard]] double jaro_similarity(std::string_view a, std::string_view b);

/// The candidates whose similarity to `word` is above 0.7, least similar first; among equally
/// similar candidates the given order is kept.
[[nodiscard]] std::vector<std::string> similar_names(std::string_view word,
                                                     std::span<const std::string> candidates);

}  // namespace orvane::platform
