/*
 * Writes the banner table's lines in order, each with its own style.
 */
#include "orvane/app/banner.hpp"

#include "orvane/app/output.hpp"

namespace orvane::app {

void print_banner() {
  for (const BannerLine& line : kBannerLines)
    print_styled_line(line.text, line.style);
}

}  // namespace orvane::app
