/*
 * Takes the program name from an invocation path and checks that it is well-formed UTF-8.
 * program_name walks the components from left to right, keeps the last usable one and returns the
 * fallback if is_valid_utf8 rejects it.
 */
#include "platform/program_name.hpp"

#include <cstdint>

namespace orvane::platform {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past
    // U+10FFFF, so both fall through to the rejection.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      point = (point << 6) | (next & 0x3Fu);
    }
    // A value below the minimum for its length is overlong, such as E0 80 80.
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string program_name(std::string_view invocation, std::string_view fallback) {
  // The last component that names something; "." components and trailing slashes are skipped.
  std::string_view last;
  std::size_t start = 0;
  // At start == size the component is empty and skipped; the next start is past the end and stops
  // the loop.
  while (start <= invocation.size()) {
    std::size_t end = invocation.find('/', start);
    if (end == std::string_view::npos) end = invocation.size();
    const std::string_view component = invocation.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (last.empty() || last == ".." || !is_valid_utf8(last)) return std::string(fallback);
  return std::string(last);
}

}  // namespace orvane::platform
