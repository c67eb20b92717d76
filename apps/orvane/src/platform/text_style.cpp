/*
 * Turns a style into terminal escape codes around a text, which StyledText's render does span by
 * span when colour is on.
 */
#include "orvane/platform/text_style.hpp"

namespace orvane::platform {

bool is_plain(TextStyle style) {
  return style == TextStyle{};
}

std::string apply_style(std::string_view text, TextStyle style) {
  // A plain style adds no bytes, not even the reset code.
  if (is_plain(style)) return std::string(text);
  std::string codes;
  const auto add_code = [&codes](std::string_view code) {
    // Codes are joined by semicolons: bold and underline give "1;4".
    if (!codes.empty()) codes += ';';
    codes += code;
  };
  if (style.bold) add_code("1");
  if (style.underline) add_code("4");
  if (style.colour != Colour::Default) {
    // The enumerator's numeric value is itself the code sent, so renumbering Colour changes the
    // output.
    add_code(std::to_string(static_cast<unsigned>(style.colour)));
  }
  std::string out = "\x1b[" + codes + "m";
  out += text;
  out += "\x1b[0m";
  return out;
}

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
