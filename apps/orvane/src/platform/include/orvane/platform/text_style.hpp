#pragma once

// Emphasis on a terminal: a style, and text made of runs that each carry one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

/// Foreground colours, by their terminal code.
enum class Colour : std::uint8_t {
  Default = 0,
  Red = 31,
  Green = 32,
  Yellow = 33,
  Cyan = 36,
};

/// How a piece of text is emphasised on a terminal. The default value is plain text.
struct TextStyle {
  bool bold = false;
  bool underline = false;
  Colour colour = Colour::Default;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// True when the style asks for no emphasis at all.
[[nodiscard]] bool is_plain(TextStyle style);

/// The text wrapped in escape sequences: ESC "[" codes joined by ";" "m", the text, ESC "[0m".
/// Codes come in the order bold, underline, colour. A plain style yields the text unchanged.
[[nodiscard]] std::string apply_style(std::string_view text, TextStyle style);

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
