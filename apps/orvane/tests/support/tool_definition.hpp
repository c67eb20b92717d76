#pragma once

// The definition the command-line tests scan: a small tool with one subcommand that takes a
// value, `tool run [-n <COUNT>]`, and one that takes none, `tool stop`.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "orvane/platform/command_definition.hpp"
#include "orvane/platform/decimal_integer.hpp"

namespace orvane::platform {

inline std::expected<std::int64_t, std::string> convert_count(std::string_view text) {
  return parse_decimal_in_range(text, 0, 99);
}

// A scan stores the count, 0 to 99 and 7 by default, in `count`.
inline CommandDefinition tool_definition(std::int64_t& count) {
  return with_automatic_entries(CommandDefinition{
      .name = "tool",
      .about = "A tool",
      .version = "2.0.0",
      .subcommands = {
          CommandDefinition{
              .name = "run",
              .about = "Run it",
              .options = {OptionDefinition{.short_name = 'n',
                                           .long_name = "count",
                                           .value_name = "COUNT",
                                           .default_value = "7",
                                           .store = store_into(count, convert_count)}}},
          CommandDefinition{.name = "stop", .about = "Stop it"},
      }});
}

}  // namespace orvane::platform
