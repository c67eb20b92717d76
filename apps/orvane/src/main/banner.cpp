/*
 * Prints the banner's lines in order, each in its own style.
 */
#include "banner.hpp"

#include "output.hpp"

namespace orvane {

void print_banner() {
  for (const BannerLine& line : banner_lines)
    print_styled_line(line.text, line.style);
}

}  // namespace orvane
