/*
 * Makes a value fit for a one-line report by cutting it first and then escaping it byte by byte.
 */
#include "orvane/app/quoted_value.hpp"

#include <array>

namespace orvane::app {
namespace {

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\\':
    case '\'':
      out += '\\';
      out += c;
      return;
    default:
      break;
  }
  // Where char is signed, a byte such as 0xe9 would be negative and unusable as an index; as
  // unsigned it splits into 14 and 9, giving "\xe9".
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) {
    out += c;
    return;
  }
  constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

}  // namespace

std::string quoted_value(std::string_view value) {
  // The limit counts bytes before escaping. Each can grow to four characters, so up to 256 may
  // stand between the quotes.
  const std::string_view shown = value.substr(0, kQuotedValueLimit);
  std::string out = "'";
  for (const char c : shown)
    append_escaped(out, c);
  out += '\'';
  if (shown.size() < value.size()) {
    out += " (the first " + std::to_string(shown.size()) + " of " + std::to_string(value.size()) +
           " bytes)";
  }
  return out;
}

}  // namespace orvane::app
