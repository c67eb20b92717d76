#pragma once

#include <array>
#include <string_view>

#include "orvane/platform/text_style.hpp"

namespace orvane::app {

/// One line of the start-up banner: its text and how it is styled.
struct BannerLine {
  std::string_view text;
  platform::TextStyle style;
};

inline constexpr std::string_view kBannerRule =
    "================================================================================";

// The last rule carries its own line feed inside the styling, which leaves an empty line
// between the banner and what follows.
inline constexpr std::array<BannerLine, 4> kBannerLines{{
    {kBannerRule, {.colour = platform::Colour::Cyan}},
    {"   ORVANE (orvane) \u2014 HIGH-SPEED TRADING SIMULATOR",
     {.bold = true, .colour = platform::Colour::Cyan}},
    {"   Zero-Cloud Architecture | Sub-5us LOB | INR 10,00,000 Virtual Capital",
     {.colour = platform::Colour::Yellow}},
    {"================================================================================\n",
     {.colour = platform::Colour::Cyan}},
}};

/// Prints the four banner lines to standard output.
void print_banner();

}  // namespace orvane::app
