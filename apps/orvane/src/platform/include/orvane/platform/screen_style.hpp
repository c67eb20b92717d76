#pragma once

#include "orvane/platform/text_style.hpp"

namespace orvane::platform {

// The emphasis used on command-line help and error screens.
inline constexpr TextStyle heading_style{.bold = true, .underline = true};
inline constexpr TextStyle literal_style{.bold = true};
inline constexpr TextStyle error_style{.bold = true, .colour = Colour::Red};
inline constexpr TextStyle invalid_style{.colour = Colour::Yellow};
inline constexpr TextStyle valid_style{.colour = Colour::Green};

}  // namespace orvane::platform
