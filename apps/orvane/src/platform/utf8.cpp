/*
 * Decodes UTF-8 one character at a time. A broken sequence counts as a single byte marked not well
 * formed, so the loops over a text still advance and come to an end.
 */
#include "orvane/platform/utf8.hpp"

namespace orvane::platform {
namespace {

// Bytes of the sequence that `lead` starts, or 1 when it starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF8 || lead < 0xC0) return 1;
  if (lead >= 0xF0) return 4;
  return lead >= 0xE0 ? 3 : 2;
}

bool is_well_formed(char32_t point, std::size_t length) {
  // Rejects overlong forms: C0 80 decodes to 0 in two bytes, below the smallest value of 0x80.
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point >= smallest && point <= 0x10FFFF && !surrogate;
}

}  // namespace

// The text must not be empty, since its first byte is read unchecked; both loops below test for
// that first.
Utf8Character first_character(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const Utf8Character lone{.code_point = lead, .length = 1, .well_formed = lead < 0x80};
  const std::size_t length = sequence_length(lead);
  if (length == 1 || length > text.size()) return lone;
  // The shift leaves the lead byte's payload bits: length 2 gives the mask 0x1F, length 3 gives
  // 0x0F and length 4 gives 0x07.
  char32_t point = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return lone;
    point = (point << 6) | (next & 0x3Fu);
  }
  return {.code_point = point, .length = length, .well_formed = is_well_formed(point, length)};
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  while (!text.empty()) {
    const Utf8Character character = first_character(text);
    points.push_back(character.code_point);
    text.remove_prefix(character.length);
  }
  return points;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character character = first_character(text);
    if (!character.well_formed) return false;
    text.remove_prefix(character.length);
  }
  return true;
}

}  // namespace orvane::platform
