#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "orvane/platform/command_definition.hpp"

namespace orvane::app {

/// Run the order-book benchmark with this many orders.
struct Benchmark {
  std::uint32_t orders = 0;
  friend bool operator==(const Benchmark&, const Benchmark&) = default;
};

/// Run the scripted paper-trading session.
struct PaperSession {
  friend bool operator==(const PaperSession&, const PaperSession&) = default;
};

using Command = std::variant<Benchmark, PaperSession>;

/// The accepted command line.
struct Cli {
  std::optional<Command> command;  // absent when no subcommand was given

  /// Parses the process's argument list, argv[0] first, as main received it. Help, version and
  /// usage errors print their screen and end the process, so this returns only for an accepted
  /// command line. Help or version that cannot be written is fatal, as any lost output is.
  [[nodiscard]] static Cli parse(std::span<const std::string> arguments);
};

/// The program's command line as data, automatic entries included: the command, its
/// subcommands and the `orders` option, whose value a scan stores in `orders`.
[[nodiscard]] platform::CommandDefinition command_definition(std::uint32_t& orders);

/// Converts an `orders` value: a signed decimal integer within 0..=4294967295.
[[nodiscard]] std::expected<std::uint32_t, std::string> convert_orders(std::string_view text);

}  // namespace orvane::app
