/*
 * Builds a text as a list of styled spans and turns it into one string only in render, so the same
 * text can come out with or without escape codes.
 */
#include "orvane/platform/styled_text.hpp"

namespace orvane::platform {

void StyledText::append(std::string_view text, TextStyle style) {
  if (text.empty()) return;
  spans.push_back(StyledSpan{.text = std::string(text), .style = style});
}

void StyledText::append(const StyledText& other) {
  spans.insert(spans.end(), other.spans.begin(), other.spans.end());
}

std::string StyledText::render(bool colour) const {
  std::string out;
  for (const StyledSpan& span : spans) {
    out += colour ? apply_style(span.text, span.style) : span.text;
  }
  return out;
}

}  // namespace orvane::platform
