#pragma once

// UTF-8 as the command-line layer reads it: the user's words are bytes that are usually, but not
// always, UTF-8. One rule for a malformed byte serves every reader, so that the screens, the
// suggestions and the program name agree on what a character is.

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvane::platform {

/// One character at the start of a text.
struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;    ///< bytes it takes, 1 to 4
  bool well_formed = false;  ///< false for a malformed byte standing alone
};

/// The character that starts `text`, which must not be empty. A byte that does not start a
/// complete sequence (a continuation byte, a lead byte without its continuation bytes, 0xF8 and
/// above) stands alone as one character whose code point is the byte's value. A complete
/// sequence is one character even when it is not well-formed (an overlong form, a surrogate,
/// a value above U+10FFFF); it only counts as well-formed when it is none of these.
[[nodiscard]] Utf8Character first_character(std::string_view text);

/// The code points of `text`, character by character as first_character reads them.
[[nodiscard]] std::vector<char32_t> code_points(std::string_view text);

/// True when `text` is well-formed UTF-8 throughout.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace orvane::platform
