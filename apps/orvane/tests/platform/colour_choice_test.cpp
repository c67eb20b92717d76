#include "orvane/platform/colour_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

struct ColourCase {
  const char* name;
  ColourEnvironment env;
  bool is_terminal;
  bool report;   // the program's report lines (its own styled lines)
  bool screens;  // command-line help and error screens
};

std::vector<ColourCase> colour_cases() {
  return {
      {"terminal, nothing set", {}, true, true, true},
      {"pipe, nothing set", {}, false, false, false},
      {"NO_COLOR on a terminal", {.no_color = "1"}, true, false, false},
      // An empty NO_COLOR switches the program's lines off but not the screens.
      {"empty NO_COLOR", {.no_color = ""}, true, false, true},
      {"CLICOLOR_FORCE into a pipe", {.clicolor_force = "1"}, false, true, true},
      // "0" means "not forced" for the program's lines, but counts as set for the screens.
      {"CLICOLOR_FORCE=0 into a pipe", {.clicolor_force = "0"}, false, false, true},
      {"CLICOLOR_FORCE=0 on a terminal", {.clicolor_force = "0"}, true, true, true},
      {"empty CLICOLOR_FORCE into a pipe", {.clicolor_force = ""}, false, true, false},
      // The program's lines let the force win over NO_COLOR; the screens let NO_COLOR win.
      {"NO_COLOR and CLICOLOR_FORCE", {.no_color = "1", .clicolor_force = "1"}, false, true, false},
      {"empty NO_COLOR and CLICOLOR_FORCE",
       {.no_color = "", .clicolor_force = "1"},
       false,
       true,
       true},
      {"CLICOLOR=0 on a terminal", {.clicolor = "0"}, true, false, false},
      {"CLICOLOR=1 into a pipe", {.clicolor = "1"}, false, false, false},
      {"CLICOLOR=0 with CLICOLOR_FORCE=1",
       {.clicolor = "0", .clicolor_force = "1"},
       false,
       true,
       true},
      {"dumb terminal", {.term = "dumb"}, true, true, false},
      {"dumb terminal under CI", {.term = "dumb", .ci = "true"}, true, true, true},
      {"dumb terminal with CLICOLOR=1", {.clicolor = "1", .term = "dumb"}, true, true, true},
      {"CI into a pipe", {.ci = "true"}, false, false, false},
      {"xterm", {.term = "xterm-256color"}, true, true, true},
  };
}

TEST(ColourChoice, EachRuleSetFollowsItsOwnOrderOfPrecedence) {
  for (const ColourCase& c : colour_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report_colour(c.env, c.is_terminal), c.report);
    EXPECT_EQ(screen_colour(c.env, c.is_terminal), c.screens);
  }
}

}  // namespace
}  // namespace orvane::platform
