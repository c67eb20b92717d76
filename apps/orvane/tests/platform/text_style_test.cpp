/*
 * Checks the escape sequences put around styled text, first for one string through apply_style,
 * then for a StyledText made of several pieces.
 */
#include "orvane/platform/text_style.hpp"

#include <gtest/gtest.h>

#include <array>

namespace orvane::platform {
namespace {

struct StyleCase {
  TextStyle style;
  const char* expected;
};

// Codes are joined by semicolons with bold (1) before underline (4) before the colour, so bold
// cyan is "1;36". An empty style adds nothing, not even the reset.
constexpr std::array<StyleCase, 6> kStyleCases{{
    {{}, "text"},
    {{.colour = Colour::Cyan}, "\x1b[36mtext\x1b[0m"},
    {{.bold = true, .colour = Colour::Cyan}, "\x1b[1;36mtext\x1b[0m"},
    {{.bold = true, .colour = Colour::Green}, "\x1b[1;32mtext\x1b[0m"},
    {{.bold = true, .underline = true}, "\x1b[1;4mtext\x1b[0m"},
    {{.colour = Colour::Red}, "\x1b[31mtext\x1b[0m"},
}};

TEST(TextStyle, WritesStyleCodeBeforeColourCode) {
  for (const StyleCase& c : kStyleCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(apply_style("text", c.style), c.expected);
  }
}

// The opening escape comes before the line feed, not after it.
TEST(TextStyle, KeepsALeadingLineFeedInsideTheStyling) {
  EXPECT_EQ(apply_style("\nDone", {.bold = true, .colour = Colour::Green}),
            "\x1b[1;32m\nDone\x1b[0m");
}

// Colour is chosen at rendering, so one object gives both forms. Styled pieces reset themselves,
// which leaves the piece between them plain.
TEST(StyledText, RendersEscapesOnlyWithColour) {
  StyledText text;
  text.append("error:", {.bold = true, .colour = Colour::Red});
  text.append(" plain ");
  text.append("word", {.colour = Colour::Yellow});
  EXPECT_EQ(text.render(false), "error: plain word");
  EXPECT_EQ(text.render(true), "\x1b[1;31merror:\x1b[0m plain \x1b[33mword\x1b[0m");
}

}  // namespace
}  // namespace orvane::platform
