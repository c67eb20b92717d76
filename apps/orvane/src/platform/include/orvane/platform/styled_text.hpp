#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvane/platform/text_style.hpp"

namespace orvane::platform {

/// One run of text that shares a style.
struct StyledSpan {
  std::string text{};
  TextStyle style{};
};

/// Text made of styled runs, rendered with or without escape sequences once the target stream
/// is known.
struct StyledText {
  std::vector<StyledSpan> spans{};

  void append(std::string_view text, TextStyle style = {});
  void append(const StyledText& other);
  [[nodiscard]] std::string render(bool colour) const;
};

}  // namespace orvane::platform
