/*
 * Decides whether output is coloured, from environment variables and whether the stream is a
 * terminal. The variables are read once into a struct, so both decisions depend only on their
 * arguments. Reports and screens follow different rules.
 */
#include "orvane/platform/colour_choice.hpp"

#include <cstdlib>

namespace orvane::platform {
namespace {

// Keeps an unset variable apart from an empty one, which the rules below treat differently.
std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool set_non_empty(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty();
}

}  // namespace

ColourEnvironment read_colour_environment() {
  return ColourEnvironment{
      .no_color = read_variable("NO_COLOR"),
      .clicolor = read_variable("CLICOLOR"),
      .clicolor_force = read_variable("CLICOLOR_FORCE"),
      .term = read_variable("TERM"),
      .ci = read_variable("CI"),
  };
}

bool report_colour(const ColourEnvironment& env, bool is_terminal) {
  // Forcing wins over NO_COLOR here, and even an empty value forces.
  if (env.clicolor_force.has_value() && *env.clicolor_force != "0") return true;
  if (env.no_color.has_value()) return false;
  const bool clicolor_allows = !env.clicolor.has_value() || *env.clicolor != "0";
  return clicolor_allows && is_terminal;
}

bool screen_colour(const ColourEnvironment& env, bool is_terminal) {
  // Here NO_COLOR wins over forcing, and empty values of either count as unset.
  if (set_non_empty(env.no_color)) return false;
  if (set_non_empty(env.clicolor_force)) return true;
  if (env.clicolor == "0") return false;
  if (!is_terminal) return false;
  // A dumb terminal gets colour only if CLICOLOR or CI is set, even to an empty value.
  if (env.term == "dumb") return env.clicolor.has_value() || env.ci.has_value();
  return true;
}

}  // namespace orvane::platform
